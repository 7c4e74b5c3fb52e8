// The tool's read-back of a new archive: what it refuses to put in place of the old one.

#include <gtest/gtest.h>

#include "cli/written_check.hpp"
#include "platform/posix/posix_file_system.hpp"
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

}  // namespace
}  // namespace pbo::tooltest
