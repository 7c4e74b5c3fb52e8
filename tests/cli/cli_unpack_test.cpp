// `pbo list` and `pbo unpack`: what they show and write for the library's archives and
// for later archives, selected entries, standard output, and the round trip of an
// addon-like folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "addon_tree.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// 2005-06-07 08:09:10 as seconds since 1970.
constexpr std::int32_t kTime2005 = 1118131750;

// Builds three entries the tests need side by side: a compressed one with repeating text, a stored
// one in a sub-folder and a compressed one with no content, all stamped kTime2005. The tests rely
// on the count of three and on these names; the argument decides only whether a SHA-1 trailer is
// asked for.
ArchiveLayout LaterArchive(bool sha1) {
  ArchiveLayout layout;
  layout.properties = {{{"prefix", "x\\later"}, {"product", "game"}}};
  layout.entries = {
      CompressedEntry("config.cpp", BytesOf("class A {}; class A {}; class A {};"), kTime2005),
      StoredEntry("data/b.txt", BytesOf("bee"), kTime2005),
      CompressedEntry("empty.txt", {}, kTime2005)};
  layout.sha1Trailer = sha1;
  return layout;
}

class ToolUnpackTest : public ToolTest {};

TEST_F(ToolUnpackTest, ListShowsEntriesPropertiesAndSha1AsTableAndJson) {
  WriteBytes(dir() / "later.pbo", AssembleArchive(LaterArchive(true)));
  const ToolRun table = Run({"list", "later.pbo"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("3 entries"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("property prefix = x\\later"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("sha1 "), std::string::npos) << table.out;
  // One row is matched with its spaces, so a change in column widths or order fails here. The
  // entry was given as data/b.txt but is listed with a backslash, and both sizes are 3 because a
  // stored entry holds its content as it is.
  EXPECT_NE(
      table.out.find("stored                3            3  2005-06-07 08:09:10  data\\b.txt"),
      std::string::npos)
      << table.out;
  const ToolRun json = Run({"list", "--json", "later.pbo"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The literal's four backslashes stand for two in the output, which is how JSON writes the
  // single backslash of x\later.
  EXPECT_NE(json.out.find("\"properties\":{\"prefix\":\"x\\\\later\",\"product\":\"game\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"name\":\"config.cpp\",\"method\":\"compressed\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"timeStamp\":1118131750"), std::string::npos) << json.out;
}

TEST_F(ToolUnpackTest, LaterArchivesUnpackWithAndWithoutSha1) {
  for (const bool sha1 : {false, true}) {
    // Both passes unpack to the same folder, so the first one's files must go, or the second could
    // pass on what was left behind.
    fs::remove_all(dir() / "out");
    WriteBytes(dir() / "later.pbo", AssembleArchive(LaterArchive(sha1)));
    const ToolRun run = Run({"unpack", "-q", "later.pbo", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The tool puts the entries in a sub-folder named after the archive without its extension:
    // later.pbo goes to out/later.
    const auto files = TreeContents(dir() / "out" / "later");
    // The indexed checks below need three files, so a wrong count ends the test here instead of
    // reading past the vector.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].first, "config.cpp");
    EXPECT_TRUE(files[0].second == BytesOf("class A {}; class A {}; class A {};"));
    EXPECT_EQ(files[1].first, "data/b.txt");
    EXPECT_TRUE(files[2].second.empty());
    struct stat info {};
    ASSERT_EQ(::stat((dir() / "out" / "later" / "data" / "b.txt").c_str(), &info), 0);
    // The stamp is UTC when no daylight saving is in effect; the tests run with TZ unset.
    EXPECT_EQ(info.st_mtime, kTime2005);
  }
}

TEST_F(ToolUnpackTest, OnlyAndStdoutSelectEntries) {
  WriteBytes(dir() / "later.pbo", AssembleArchive(LaterArchive(false)));
  // A pattern written with '/' must match the entry that `list` shows as data\b.txt, and leave the
  // two top-level entries out.
  const ToolRun only = Run({"unpack", "-q", "later.pbo", "sel", "--only", "data/*"});
  ASSERT_EQ(only.exitCode, 0) << only.err;
  const auto files = TreeContents(dir() / "sel" / "later");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, "data/b.txt");

  // The name matches config.cpp whatever its letter case. The whole of standard output is
  // compared, so a single extra byte, such as a progress line or a final newline, would fail even
  // though -q is not given.
  const ToolRun out = Run({"unpack", "later.pbo", "--stdout", "CONFIG.CPP"});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(out.out, "class A {}; class A {}; class A {};");

  // The command line is well formed, so asking for an entry the archive lacks is a failure of the
  // work, code 1, and not a misuse, code 2. A pattern that selects nothing, below, counts the same
  // way.
  const ToolRun missing = Run({"unpack", "later.pbo", "--stdout", "nope.txt"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nope.txt"), std::string::npos);
  const ToolRun none = Run({"unpack", "later.pbo", "--only", "*.nothing"});
  EXPECT_EQ(none.exitCode, 1);
}

TEST_F(ToolUnpackTest, MissingArchiveFailsNamingIt) {
  for (const char* command : {"list", "unpack", "verify"}) {
    const ToolRun run = Run({command, "absent.pbo"});
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_NE(run.err.find("absent.pbo"), std::string::npos) << run.err;
  }
}

TEST_F(ToolUnpackTest, RoundTripOfAnAddonFolderThroughToolAndLibrary) {
  // Modest by default to keep CI short; PBO_TOOL_ROUND_TRIP_MB=50 runs the full size (the
  // benchmark packs 50 MB too).
  const char* megabytes = std::getenv("PBO_TOOL_ROUND_TRIP_MB");
  // The variable counts units of 1024 * 1024 bytes, so the default 6 asks for 6291456 bytes. Text
  // that is no number makes strtoull return 0.
  const std::uint64_t size = (megabytes != nullptr ? std::strtoull(megabytes, nullptr, 10) : 6);
  testdata::WriteAddonTree(dir() / "addon", size * 1024 * 1024, 2024);
  // Taken before packing, this is the one reference for both unpackers below, so the tool and the
  // library are measured against the source folder and not against each other.
  const auto original = TreeContents(dir() / "addon");
  ASSERT_EQ(Run({"pack", "-q", "addon"}).exitCode, 0);
  const ToolRun verified = Run({"verify", "addon.pbo"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;

  const ToolRun unpacked = Run({"unpack", "-q", "addon.pbo", "tool"});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_TRUE(TreeContents(dir() / "tool" / "addon") == original);

  // The library's unpacker reads what the tool packed.
  PosixFileSystem posix;
  OperationObserver quiet;
  // The test makes the folder for the library's unpacker, whereas the tool had to create its own
  // destination "tool" above.
  fs::create_directories(dir() / "lib");
  ASSERT_TRUE(
      UnpackArchive(posix, (dir() / "addon.pbo").string(), (dir() / "lib").string(), quiet));
  EXPECT_TRUE(TreeContents(dir() / "lib" / "addon") == original);
}

// Archives no writer makes but that are still whole: the tool must write what the library
// writes, since both place each block by the header's DataSize fields.
TEST_F(ToolUnpackTest, UnusualButReadableArchivesUnpackAsTheLibraryUnpacksThem) {
  // Each row fills an empty layout through `make`; `what` only labels failures.
  struct Row {
    const char* what;
    std::function<void(ArchiveLayout&)> make;
  };
  const Row rows[] = {
      {"a compressed entry of no content with a block, then another entry",
       [](ArchiveLayout& layout) {
         RawEntry empty = CompressedEntry("a.txt", BytesOf("unused"));
         empty.unpackedSize = 0;  // its block is never read: the next entry starts there
         layout.entries = {empty, StoredEntry("b.txt", BytesOf("bbb"))};
       }},
      {"a compressed entry whose block holds more than its stream, then another",
       [](ArchiveLayout& layout) {
         RawEntry longer = CompressedEntry("a.txt", BytesOf("aaaaaaaaaaaaaaaaaaaa"));
         // The header field and the block grow by the same 7 bytes, so DataSize still describes
         // the file and b.txt begins after the padding. A reader that went on from the end of the
         // stream would take "ppp" as the content of b.txt.
         longer.dataSize += 7;
         longer.block.insert(longer.block.end(), 7, 'p');
         layout.entries = {longer, StoredEntry("b.txt", BytesOf("bbb"))};
       }},
      {"a stored entry with a negative DataSize, then another",
       [](ArchiveLayout& layout) {
         RawEntry negative = StoredEntry("a.txt", {});
         // This entry has no block bytes, so b.txt's content follows at once. A reader that added
         // -5 to its position would start five bytes too early.
         negative.dataSize = -5;
         layout.entries = {negative, StoredEntry("b.txt", BytesOf("bbb"))};
       }},
  };
  int index = 0;
  for (const Row& row : rows) {
    // The rows become u0, u1 and u2. Distinct names keep their results apart, since all rows share
    // the folders "tool" and "lib".
    const std::string name = "u" + std::to_string(index++);
    ArchiveLayout layout;
    row.make(layout);
    WriteBytes(dir() / (name + ".pbo"), AssembleArchive(layout));
    const ToolRun run = Run({"unpack", "-q", name + ".pbo", "tool"});
    EXPECT_EQ(run.exitCode, 0) << row.what << "\n" << run.err;
    PosixFileSystem posix;
    OperationObserver quiet;
    fs::create_directories(dir() / "lib");
    ASSERT_TRUE(
        UnpackArchive(posix, (dir() / (name + ".pbo")).string(), (dir() / "lib").string(), quiet))
        << row.what;
    const auto library = TreeContents(dir() / "lib" / name);
    // Two empty trees would compare equal, so this makes sure that the agreement checked next is
    // about files really written.
    EXPECT_FALSE(library.empty()) << row.what;
    EXPECT_TRUE(TreeContents(dir() / "tool" / name) == library) << row.what;
  }
}

}  // namespace
}  // namespace pbo::tooltest
