// The tool's read-back of a new archive: what it refuses to put in place of the old one.

#include <gtest/gtest.h>

#include "cli/written_check.hpp"
#include "core/block_check.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "test_data.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

class WrittenCheckTest : public ToolTest {};

TEST_F(WrittenCheckTest, RefusesEveryDamageAndTakesAWholeArchive) {
  const Bytes content = BytesOf("some content, some content, some content");
  const RawEntry compressed = CompressedEntry("c.txt", content);
  struct Row {
    const char* what;
    std::function<Bytes()> make;
    StatusCode code;
  };
  const Row rows[] = {
      {"whole, with a trailer",
       [&] {
         return AssembleArchive({{StoredEntry("a.txt", content), compressed}, {}, true});
       },
       StatusCode::kOk},
      {"header cut short",
       [&] {
         Bytes bytes = AssembleArchive({{compressed}, {}, false});
         bytes.resize(10);
         return bytes;
       },
       StatusCode::kWrittenArchiveBad},
      {"block past the end",
       [&] {
         Bytes bytes = AssembleArchive({{StoredEntry("a.txt", content)}, {}, false});
         bytes.resize(bytes.size() - 1);
         return bytes;
       },
       StatusCode::kWrittenArchiveBad},
      {"compressed stream damaged",
       [&] {
         Bytes bytes = AssembleArchive({{compressed}, {}, false});
         bytes[bytes.size() - 1] ^= 0x5A;  // the checksum's last byte
         return bytes;
       },
       StatusCode::kWrittenArchiveBad},
      {"trailer that does not match",
       [&] {
         Bytes bytes = AssembleArchive({{compressed}, {}, true});
         bytes.back() ^= 1;
         return bytes;
       },
       StatusCode::kWrittenArchiveBad},
      {"stray bytes after the last block",
       [&] {
         Bytes bytes = AssembleArchive({{compressed}, {}, false});
         bytes.push_back(0);
         return bytes;
       },
       StatusCode::kWrittenArchiveBad},
  };
  PosixFileSystem posix;
  for (const Row& row : rows) {
    const fs::path file = dir() / "new.tmp";
    WriteBytes(file, row.make());
    const Status status = tool::CheckWrittenArchive(posix, file.string(), "mod.pbo");
    EXPECT_EQ(status.code, row.code) << row.what << ": " << status.reason;
    if (!status) EXPECT_EQ(status.path, "mod.pbo") << row.what;
  }
}

// A large compressed entry is checked in chunks on several threads: one byte changed at
// the start of a chunk after the first, or in the middle of the block, is found as a
// decode of the whole block finds it, at every thread count.
TEST_F(WrittenCheckTest, FindsOneChangedByteOfALargeBlockAtEveryThreadCount) {
  const Bytes content = testdata::ClassConfigText(std::size_t{2} << 20, 26);
  const RawEntry entry = CompressedEntry("big.cpp", content);
  const auto size = static_cast<std::int32_t>(content.size());
  const Bytes intact = AssembleArchive({{entry}, {}, false});
  const std::size_t blockStart = intact.size() - entry.block.size();
  DecodeResult walk;
  const std::vector<BlockCut> cuts = CutCompressedBlock(
      entry.block.data(), entry.block.size(), size, CheckChunkSize(content.size(), {2, 0}), walk);
  ASSERT_GE(cuts.size(), 3u);
  struct Row {
    const char* what;
    std::function<Bytes()> make;
    StatusCode code;
  };
  auto changed = [&](std::size_t at) {
    Bytes bytes = intact;
    bytes[blockStart + at] ^= 0x01;
    return bytes;
  };
  const Row rows[] = {
      {"intact", [&] { return intact; }, StatusCode::kOk},
      {"flag byte at the second chunk's start", [&] { return changed(cuts[1].in); },
       StatusCode::kWrittenArchiveBad},
      {"first item of the second chunk", [&] { return changed(cuts[1].in + 1); },
       StatusCode::kWrittenArchiveBad},
      {"middle of the block", [&] { return changed(entry.block.size() / 2); },
       StatusCode::kWrittenArchiveBad},
      {"stored checksum", [&] { return changed(entry.block.size() - 1); },
       StatusCode::kWrittenArchiveBad},
      {"a byte past the stream inside the block",
       [&] {
         RawEntry longer = entry;
         longer.block.push_back(0);
         longer.dataSize += 1;
         return AssembleArchive({{longer}, {}, false});
       },
       StatusCode::kWrittenArchiveBad},
  };
  PosixFileSystem posix;
  for (const Row& row : rows) {
    const fs::path file = dir() / "new.tmp";
    WriteBytes(file, row.make());
    for (const unsigned threads : {1u, 2u, 5u}) {
      const Status status = tool::CheckWrittenArchive(posix, file.string(), "mod.pbo", {}, threads);
      EXPECT_EQ(status.code, row.code)
          << row.what << ", " << threads << " threads: " << status.reason;
    }
  }
}

// A block said to be copied from the old archive is held to that block byte for byte and
// not decoded: a copy that differs in one byte, or in length, is refused even where it
// would decode, and the copied block is taken without its file being read.
TEST_F(WrittenCheckTest, HoldsACopiedBlockToTheBlockItWasCopiedFrom) {
  const Bytes content = BytesOf("copied content, copied content, copied content");
  const RawEntry copied = CompressedEntry("copied.txt", content);
  const Bytes fresh = BytesOf("laid over");
  const fs::path source = dir() / "tree";
  WriteBytes(source / "copied.txt", BytesOf("not read for a copied block"));
  WriteBytes(source / "fresh.txt", fresh);
  const fs::path file = dir() / "new.tmp";
  WriteBytes(file, AssembleArchive({{copied, CompressedEntry("fresh.txt", fresh)}, {}, false}));
  struct Row {
    const char* what;
    Bytes oldBlock;
    StatusCode code;
  };
  Bytes otherByte = copied.block;
  otherByte[1] ^= 0x01;
  Bytes longer = copied.block;
  longer.push_back(0);
  const Row rows[] = {
      {"the same block", copied.block, StatusCode::kOk},
      {"one byte other", otherByte, StatusCode::kWrittenArchiveBad},
      {"one byte longer", longer, StatusCode::kWrittenArchiveBad},
  };
  PosixFileSystem posix;
  for (const Row& row : rows) {
    const tool::PassedBlocks passed =
        [&](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
      if (name != "copied.txt") return std::nullopt;
      return std::span<const std::uint8_t>(row.oldBlock);
    };
    const Status status =
        tool::CheckWrittenArchive(posix, file.string(), "mod.pbo", source.string(), 1, passed);
    EXPECT_EQ(status.code, row.code) << row.what << ": " << status.reason;
  }
  // Without the copy named, the entry is decoded and held to its file, which differs.
  EXPECT_EQ(tool::CheckWrittenArchive(posix, file.string(), "mod.pbo", source.string()).code,
            StatusCode::kWrittenArchiveBad);
}

}  // namespace
}  // namespace pbo::tooltest
