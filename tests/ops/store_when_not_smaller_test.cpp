// PackOptions::storeWhenNotSmaller: an entry packed compressed whose block would not be
// smaller than its file goes into the archive as the stored entry of that file, on both of
// the packer's paths (in turn, and through a BlockCompressor, which hands over only the
// block); off, every compressed entry keeps its block.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/archive_index.hpp"
#include "core/encoder.hpp"
#include "core/entry_content.hpp"
#include "core/layout.hpp"
#include "ops/block_compressor.hpp"
#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;

std::size_t BlockLength(const Bytes& content) {
  return CompressEntry(content.data(), content.size(), [](std::int32_t) {}).size();
}

// Content whose compressed block is exactly `delta` bytes longer than the content (delta
// may be negative): letters that never repeat, so each is a literal, then a run of zeros,
// which the encoder takes in references of up to 18 bytes. Lengthening the run by one
// shortens the block's excess by one within each reference, so every small delta is met.
Bytes ContentWithBlockExcess(long delta) {
  for (std::size_t letters = 8; letters <= 64; ++letters) {
    for (std::size_t zeros = 0; zeros <= 64; ++zeros) {
      Bytes content = test::NoRepeats(letters);
      content.resize(letters + zeros, 0);
      if (static_cast<long>(BlockLength(content)) - static_cast<long>(content.size()) == delta) {
        return content;
      }
    }
  }
  ADD_FAILURE() << "no content with a block " << delta << " bytes longer";
  return {};
}

// Hands over each job's block as the packer's own path makes it, reading every file
// through `fs`; `beforeHandOver` runs before each block goes to the packer.
class InTestCompressor final : public BlockCompressor {
 public:
  std::function<void(const BlockJob& job)> beforeHandOver;

  Status Run(FileSystem& fs, const std::vector<BlockJob>& jobs, BlockConsumer consume,
             BlockProgress progress, BlockStopQuery) override {
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      Bytes content;
      if (!fs.ReadWholeFile(jobs[i].path, content)) {
        return Status::Failed(StatusCode::kCannotReadFile, jobs[i].path);
      }
      Bytes block = jobs[i].compress
                        ? CompressEntry(content.data(), content.size(), [](std::int32_t) {})
                        : content;
      if (beforeHandOver) beforeHandOver(jobs[i]);
      if (Status consumed = consume(i, block.data(), block.size()); !consumed) return consumed;
      done += jobs[i].size;
      progress(done, {});
    }
    return Status::Ok();
  }
};

struct Fixture {
  const char* name;
  Bytes content;
  bool stored;  // with the option: the block would not be smaller
};

std::vector<Fixture> Fixtures() {
  std::string text;
  for (int line = 0; line < 200; ++line) text += "class Item" + std::to_string(line % 7) + " {};\n";
  return {
      {"a_random.paa", test::Pseudorandom(20000, 7), true},
      {"b_text.cpp", test::ToBytes(text), false},
      {"c_empty.txt", {}, true},
      {"d_one.txt", test::ToBytes("x"), true},
      {"e_block_as_long.bin", ContentWithBlockExcess(0), true},
      {"f_block_one_shorter.bin", ContentWithBlockExcess(-1), false},
  };
}

class StoreWhenNotSmaller : public ::testing::TestWithParam<bool> {
 protected:
  test::ScopedTimeZone zone{"UTC"};
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  OperationObserver quiet;
  InTestCompressor compressor;
  std::string src = dir / "work/mod";
  std::vector<Fixture> fixtures = Fixtures();

  void SetUp() override {
    test::MakeFolder(src);
    for (const Fixture& fixture : fixtures) {
      test::WriteFile(src + "/" + fixture.name, fixture.content);
      test::SetMtime(src + "/" + fixture.name, 1120000000);
    }
  }

  // Packs `src` into `archive` (every file compressed unless `method` says otherwise);
  // through the in-test compressor when the parameter says so.
  Status Pack(const std::string& archive, bool storeWhenNotSmaller,
              PackMethod method = PackMethod::kCompressed) {
    PackOptions options;
    options.archivePath = archive;
    options.sortItems = true;
    options.method = method;
    options.storeWhenNotSmaller = storeWhenNotSmaller;
    if (GetParam()) options.compressor = &compressor;
    return PackFolder(fs, src, {}, options, quiet);
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, StoreWhenNotSmaller, ::testing::Bool(), [](const auto& info) {
  return info.param ? "ThroughACompressor" : "InTurn";
});

// The record and block of entry `i` as an archive holds them.
struct RecordAndBlock {
  Bytes record;
  Bytes block;
};

RecordAndBlock Part(const Bytes& archive, std::size_t i) {
  const ArchiveIndex index = ReadArchiveIndex(archive.data(), archive.size());
  const IndexedEntry& item = index.entries.at(i);
  RecordAndBlock part;
  AppendRecord(part.record, item.entry);
  part.block.assign(archive.begin() + static_cast<std::ptrdiff_t>(item.blockOffset),
                    archive.begin() + static_cast<std::ptrdiff_t>(item.blockEnd));
  return part;
}

TEST_P(StoreWhenNotSmaller, EachEntryIsWhatPackingItStoredOrCompressedGives) {
  ASSERT_TRUE(Pack(dir / "stored.pbo", false, PackMethod::kStored));
  ASSERT_TRUE(Pack(dir / "compressed.pbo", false));
  ASSERT_TRUE(Pack(dir / "chosen.pbo", true));
  const Bytes stored = test::ReadFile(dir / "stored.pbo");
  const Bytes compressed = test::ReadFile(dir / "compressed.pbo");

  // The archive expected: per entry the record and block of the archive that packed it
  // stored or compressed, then the terminating record and the blocks in order.
  Bytes header;
  Bytes blocks;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    const RecordAndBlock whole = Part(compressed, i);
    if (!fixtures[i].content.empty()) {
      // The fixtures are what they claim: a block not smaller exactly when stored.
      EXPECT_EQ(whole.block.size() >= fixtures[i].content.size(), fixtures[i].stored);
    }
    const RecordAndBlock part = fixtures[i].stored ? Part(stored, i) : whole;
    header.insert(header.end(), part.record.begin(), part.record.end());
    blocks.insert(blocks.end(), part.block.begin(), part.block.end());
  }
  AppendRecord(header, PboEntry{});
  header.insert(header.end(), blocks.begin(), blocks.end());
  const Bytes chosen = test::ReadFile(dir / "chosen.pbo");
  EXPECT_EQ(chosen, header);

  // Read back entry for entry: the method expected, the file's bytes, a sound checksum.
  const ArchiveIndex index = ReadArchiveIndex(chosen.data(), chosen.size());
  ASSERT_EQ(index.status, IndexStatus::kOk);
  ASSERT_EQ(index.entries.size(), fixtures.size());
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    const IndexedEntry& item = index.entries[i];
    EXPECT_EQ(item.entry.IsCompressed(), !fixtures[i].stored);
    Bytes storage;
    const ContentResult content = ReadEntryContent(chosen.data(), chosen.size(), item, storage);
    EXPECT_EQ(content.status, ContentStatus::kOk);
    EXPECT_EQ(Bytes(content.data, content.data + content.size), fixtures[i].content);
  }
  EXPECT_EQ(index.dataEnd, chosen.size());
}

TEST_P(StoreWhenNotSmaller, OffEveryEntryKeepsItsCompressedBlock) {
  ASSERT_TRUE(Pack(dir / "off.pbo", false));
  const Bytes archive = test::ReadFile(dir / "off.pbo");
  const ArchiveIndex index = ReadArchiveIndex(archive.data(), archive.size());
  ASSERT_EQ(index.entries.size(), fixtures.size());
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    EXPECT_TRUE(index.entries[i].entry.IsCompressed());
    EXPECT_EQ(index.entries[i].entry.UnpackedSize,
              static_cast<std::int32_t>(fixtures[i].content.size()));
  }
  // The random file's block is longer than the file and is kept so.
  EXPECT_GT(index.entries[0].blockSize, fixtures[0].content.size());
}

TEST_P(StoreWhenNotSmaller, EntriesPackedStoredStayStored) {
  ASSERT_TRUE(Pack(dir / "stored.pbo", false, PackMethod::kStored));
  ASSERT_TRUE(Pack(dir / "chosen.pbo", true, PackMethod::kStored));
  EXPECT_EQ(test::ReadFile(dir / "chosen.pbo"), test::ReadFile(dir / "stored.pbo"));
}

// The compressor hands over only the block, so the file is read again for its bytes: a
// file that has meanwhile changed its length would disagree with its record.
TEST(StoreWhenNotSmallerRereading, FileThatChangesItsLengthBeforeItIsStoredFails) {
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  OperationObserver quiet;
  const std::string src = dir / "mod";
  const std::string archive = dir / "mod.pbo";
  test::WriteFile(archive, test::ToBytes("previous archive"));
  test::WriteFile(src + "/a.paa", test::Pseudorandom(5000, 3));
  InTestCompressor compressor;
  compressor.beforeHandOver = [&](const BlockJob&) {
    test::WriteFile(src + "/a.paa", test::Pseudorandom(5001, 3));
  };
  PackOptions options;
  options.archivePath = archive;
  options.storeWhenNotSmaller = true;
  options.compressor = &compressor;
  const Status status = PackFolder(fs, src, {}, options, quiet);
  EXPECT_EQ(status.code, StatusCode::kFileChangedLength);
  EXPECT_EQ(test::ReadFile(archive), test::ToBytes("previous archive"));
  EXPECT_EQ(test::ListTree(dir.path()), (std::vector<std::string>{"mod.pbo", "mod/", "mod/a.paa"}));
}

}  // namespace
}  // namespace pbo
