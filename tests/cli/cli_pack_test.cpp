// `pbo pack`: byte for byte the library's packers, the ".bak" rule, --exclude, --prefix,
// and its refusals.

#include <gtest/gtest.h>

#include "addon_tree.hpp"
#include "core/sha1.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// How the library packs, as the tool's three ways ask for it.
enum class Packing {
  kDefault,      // compressed, a block that would not be smaller stored instead
  kCompressAll,  // every entry compressed (the library's PackCompressed)
  kStore,        // every entry stored (PackStored)
};

// What the library's packer writes for `folder` into `destination`.
Bytes LibraryArchive(const fs::path& folder, const fs::path& destination,
                     Packing packing = Packing::kDefault) {
  // The library is called directly here, with no command line between, so its archive serves as
  // the reference the tool's output is compared with. The base observer is passed because nothing
  // in these tests looks at the library's own progress.
  PosixFileSystem posix;
  OperationObserver quiet;
  // The archive takes its name from the folder, so packing `mod` into `lib` gives lib/mod.pbo.
  // `folder` must be passed without a trailing slash, or filename() would be empty and the last
  // line would read the wrong path.
  fs::create_directories(destination);
  PackOptions options;
  options.method = packing == Packing::kStore ? PackMethod::kStored : PackMethod::kCompressed;
  // Two fields express the three ways: kDefault is kCompressed with this true, kCompressAll is
  // kCompressed with it false, and kStore is kStored with it false.
  options.storeWhenNotSmaller = packing == Packing::kDefault;
  const Status status = PackFolder(posix, folder.string(), destination.string(), options, quiet);
  EXPECT_TRUE(status) << static_cast<int>(status.code) << " " << status.path;
  return ReadBytes(destination / (folder.filename().string() + ".pbo"));
}

// A small tree whose walk order depends on letter case, punctuation and depth, with empty
// files and a hidden file.
void WriteSmallTree(const fs::path& root) {
  WriteBytes(root / "config.cpp", BytesOf("class CfgPatches { class x { units[] = {}; }; };\r\n"));
  // A long run of one letter shrinks well, while the single byte of c.txt below gives compression
  // nothing to save. Such a mix is what lets the default way and --compress-all differ.
  WriteBytes(root / "Data" / "b.txt", BytesOf("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
  WriteBytes(root / "data_x" / "c.txt", BytesOf("c"));
  // '_' is 0x5F, between 'Z' (0x5A) and 'a' (0x61), so its place beside A.txt depends on whether
  // names are compared as written, lowered or raised.
  WriteBytes(root / "_first.txt", BytesOf("underscore sorts before letters here"));
  WriteBytes(root / "A.txt", BytesOf("upper"));
  WriteBytes(root / "empty", {});
  WriteBytes(root / ".hidden", BytesOf("hidden files are packed too"));
  WriteBytes(root / "deep" / "er" / "est" / "z.bin", Bytes(5000, 7));
}

class ToolPackTest : public ToolTest {};

TEST_F(ToolPackTest, OutputIsByteForByteTheLibrarysForEveryThreadCount) {
  const fs::path tree = dir() / "mod";
  WriteSmallTree(tree);
  testdata::WriteAddonTree(tree / "addon", 1500 * 1024, 11);
  const std::pair<Packing, const char*> ways[] = {{Packing::kDefault, nullptr},
                                                  {Packing::kCompressAll, "--compress-all"},
                                                  {Packing::kStore, "--store"}};
  for (const auto& [packing, flag] : ways) {
    // Each way starts with an empty `lib`, so the expected bytes cannot come from the archive of
    // the way before.
    fs::remove_all(dir() / "lib");
    const Bytes expected = LibraryArchive(tree, dir() / "lib", packing);
    ASSERT_FALSE(expected.empty());
    // The expected archive is made once for each way and compared with three job counts, nine runs
    // in all: the number of threads may change how the work is shared out, but not one byte of the
    // result.
    for (const char* jobs : {"1", "2", "5"}) {
      fs::remove_all(dir() / "out");
      // `out` has to exist beforehand to be taken as the folder that receives mod.pbo; a
      // destination folder that is missing is refused, as RefusalsExitWithOneAndNameThePath
      // checks.
      fs::create_directories(dir() / "out");
      std::vector<std::string> args = {"pack", "-q", "-j", jobs, "mod", "out"};
      if (flag != nullptr) args.push_back(flag);
      const ToolRun run = Run(args);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(ReadBytes(dir() / "out" / "mod.pbo") == expected)
          << (flag != nullptr ? flag : "default") << " with -j " << jobs;
    }
  }
}

TEST_F(ToolPackTest, ExcludedFilesLeaveTheArchiveOfTheRest) {
  const fs::path tree = dir() / "mod";
  WriteSmallTree(tree);
  WriteBytes(tree / "notes.bak", BytesOf("left out"));
  // The upper-case ending in a subfolder shows that `*.bak` matches at any depth and in either
  // letter case.
  WriteBytes(tree / "Data" / "old.BAK", BytesOf("left out too"));
  WriteBytes(tree / "work" / "scratch.txt", BytesOf("a whole folder left out"));
  const ToolRun run =
      Run({"pack", "-q", "mod", "out.pbo", "--exclude", "*.bak", "--exclude", "work"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The files are deleted only after the tool has run. The library then packs a tree that really
  // lacks them, and equal bytes mean that exclusion leaves no trace in the archive.
  fs::remove(tree / "notes.bak");
  fs::remove(tree / "Data" / "old.BAK");
  fs::remove_all(tree / "work");
  EXPECT_TRUE(ReadBytes(dir() / "out.pbo") == LibraryArchive(tree, dir() / "lib"));
}

TEST_F(ToolPackTest, KeepsThePreviousArchiveWithBakAppended) {
  WriteBytes(dir() / "mod" / "a.txt", BytesOf("first"));
  ASSERT_EQ(Run({"pack", "-q", "mod"}).exitCode, 0);
  const Bytes first = ReadBytes(dir() / "mod.pbo");
  // A backup is already in place, so the second pack must overwrite it: mod.pbo.bak has to end up
  // as the first archive, and the older backup must not be moved on to a further name.
  WriteBytes(dir() / "mod.pbo.bak", BytesOf("an older backup"));
  WriteBytes(dir() / "mod" / "a.txt", BytesOf("second"));
  const ToolRun run = Run({"pack", "-q", "mod"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir() / "mod.pbo.bak") == first);
  EXPECT_FALSE(ReadBytes(dir() / "mod.pbo") == first);
  EXPECT_FALSE(fs::exists(dir() / "mod.pbo.bak.old"));
}

TEST_F(ToolPackTest, PrefixWritesAPropertiesRecordBeforeTheLibrarysLayout) {
  WriteSmallTree(dir() / "mod");
  const ToolRun run = Run({"pack", "-q", "mod", "--prefix", "x\\mod"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes archive = ReadBytes(dir() / "mod.pbo");
  // The record is 35 bytes: an empty name (one zero), four tag bytes, sixteen zeros, then the 14
  // bytes of the property list.
  Bytes properties = {0, 's', 'r', 'e', 'V'};
  properties.insert(properties.end(), 16, 0);
  // The length is given because the text holds zero bytes; without it the string would end after
  // "prefix". The count is 6 + 1 for the key, 5 + 1 for the value, and 1 for the zero that closes
  // the list.
  for (const char c : std::string("prefix\0x\\mod\0\0", 14)) {
    properties.push_back(static_cast<std::uint8_t>(c));
  }
  // This must stop the test on failure, since the iterators below step properties.size() bytes
  // into the archive.
  ASSERT_GT(archive.size(), properties.size());
  EXPECT_TRUE(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(
                                                           properties.size())) == properties);
  // After it comes exactly the library's archive of the same folder.
  EXPECT_TRUE(Bytes(archive.begin() + static_cast<std::ptrdiff_t>(properties.size()),
                    archive.end()) == LibraryArchive(dir() / "mod", dir() / "lib"));
  const ToolRun unpacked = Run({"unpack", "-q", "mod.pbo", "out"});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  // The prefix is only a property: it neither becomes a file nor changes the folder the entries
  // are unpacked into.
  EXPECT_EQ(TreeContents(dir() / "out" / "mod"), TreeContents(dir() / "mod"));
  const ToolRun verified = Run({"verify", "mod.pbo"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
}

TEST_F(ToolPackTest, NoProgressWhenStandardErrorIsNoTerminal) {
  testdata::WriteAddonTree(dir() / "mod", 512 * 1024, 5);
  const ToolRun run = Run({"pack", "mod"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("mod.pbo: "), std::string::npos) << run.out;
  const ToolRun quiet = Run({"pack", "-q", "mod"});
  ASSERT_EQ(quiet.exitCode, 0);
  // The joined text is empty only if both streams are, so -q must silence the summary line as
  // well.
  EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST_F(ToolPackTest, AFolderNamedAsDotTakesItsRealName) {
  WriteBytes(dir() / "mod" / "a.txt", BytesOf("a"));
  const ToolRun run = Run({"pack", "-q", "mod/.", "out.pbo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With no destination the name must come from the folder itself. The last part of `mod/.` is a
  // dot, so the tool has to resolve it to get mod.pbo.
  const ToolRun beside = Run({"pack", "-q", "mod/."});
  ASSERT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_TRUE(ReadBytes(dir() / "mod.pbo") == ReadBytes(dir() / "out.pbo"));
}

TEST_F(ToolPackTest, Sha1AppendsTheTrailerOfLaterArchives) {
  WriteSmallTree(dir() / "mod");
  const ToolRun run = Run({"pack", "-q", "mod", "--prefix", "x\\mod", "--sha1", "-j", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes archive = ReadBytes(dir() / "mod.pbo");
  // The trailer is 21 bytes, a zero byte and a 20-byte digest. A shorter archive would make the
  // unsigned subtraction below wrap around.
  ASSERT_GT(archive.size(), 21u);
  const std::size_t body = archive.size() - 21;
  EXPECT_EQ(archive[body], 0);
  // The digest covers everything before the zero byte, the properties record included, but not the
  // zero byte itself.
  const Sha1Digest digest = ComputeSha1(archive.data(), body);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(),
                         archive.begin() + static_cast<std::ptrdiff_t>(body) + 1));
  const ToolRun verified = Run({"verify", "mod.pbo"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  EXPECT_NE(verified.out.find("SHA-1 matches"), std::string::npos) << verified.out;
  // A patch keeps the trailer, recomputed over the new content.
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  // The patch replaces config.cpp, so the digest written by `pack` would no longer match if it
  // were merely carried over.
  ASSERT_EQ(Run({"patch", "-q", "mod.pbo", "patch"}).exitCode, 0);
  const ToolRun repatched = Run({"verify", "mod.pbo"});
  EXPECT_EQ(repatched.exitCode, 0) << repatched.err;
  EXPECT_NE(repatched.out.find("SHA-1 matches"), std::string::npos) << repatched.out;
}

TEST_F(ToolPackTest, PackingIntoTheFolderItselfNeverPacksItsOwnArchive) {
  // The same archive inside the folder, spelled as a user might: each must be left out.
  const struct {
    // Folder and destination mix relative, absolute and dot-dot spellings, so comparing the two as
    // text would not show that one lies inside the other. `archive` is the plain path that `list`
    // reads afterwards.
    std::string folder;
    std::string destination;
    const char* archive;
  } cases[] = {
      {"addon", "addon/", "addon/addon.pbo"},
      {"addon", (dir() / "addon" / "addon.pbo").string(), "addon/addon.pbo"},
      {(dir() / "addon").string(), "addon/mod.pbo", "addon/mod.pbo"},
      {"addon", "./addon/../addon/mod.pbo", "addon/mod.pbo"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.destination);
    fs::remove_all(dir() / "addon");
    WriteBytes(dir() / "addon" / "a.txt", BytesOf("a"));
    // Three runs are needed: the first finds no archive in the folder, the second finds the
    // previous one, and the third finds a backup beside it too.
    for (int run = 0; run < 3; ++run) {
      const ToolRun packed = Run({"pack", "-q", row.folder, row.destination});
      ASSERT_EQ(packed.exitCode, 0) << run << ": " << packed.err;
    }
    const ToolRun list = Run({"list", "--json", row.archive});
    EXPECT_NE(list.out.find("\"name\":\"a.txt\""), std::string::npos) << list.out;
    // a.txt alone: neither the previous archive nor its backup became entries.
    std::size_t entries = 0;
    // Entries are counted by their "name" keys. Searching on from at + 1 steps past the match just
    // found, so the loop ends.
    for (std::size_t at = list.out.find("\"name\":"); at != std::string::npos;
         at = list.out.find("\"name\":", at + 1)) {
      ++entries;
    }
    EXPECT_EQ(entries, 1u) << list.out;
  }
}

TEST_F(ToolPackTest, NamesNoUnpackerWritesAreRefusedBeforeAnythingIsWritten) {
  // In turn: a colon, a device name with an extension, a control character, and a device name in a
  // subfolder.
  for (const char* name : {"a:b.txt", "CON.txt", "line\nbreak.txt", "sub/NUL"}) {
    fs::remove_all(dir() / "mod");
    WriteBytes(dir() / "mod" / "good.txt", BytesOf("g"));
    WriteBytes(dir() / "mod" / name, BytesOf("x"));
    const ToolRun run = Run({"pack", "-q", "mod"});
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_NE(run.err.find("no unpacker would write"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir() / "mod.pbo")) << name;
    // Left out, the rest packs.
    std::string pattern = name;
    // The pattern is the last part of the path: "sub/NUL" gives "NUL". For a name without a slash,
    // npos + 1 wraps to 0 and the whole name is kept.
    pattern = pattern.substr(pattern.find_last_of('/') + 1);
    EXPECT_EQ(Run({"pack", "-q", "mod", "--exclude", pattern}).exitCode, 0) << name;
    // The archive just made must go, or the next name's check that nothing was written would find
    // it.
    fs::remove(dir() / "mod.pbo");
  }
}

TEST_F(ToolPackTest, RefusalsExitWithOneAndNameThePath) {
  WriteBytes(dir() / "mod" / "a.txt", BytesOf("a"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string named;
  };
  // Exit code 1 is for a path the command cannot work with, 2 for a command line it cannot accept.
  // In both cases the error is a single line holding `named`.
  const Case cases[] = {
      {{"pack", "missing"}, 1, "missing"},
      {{"pack", "mod", "nowhere"}, 1, "nowhere"},
      {{"pack", "mod", "nowhere/x.pbo"}, 1, "nowhere/x.pbo"},
      {{"pack"}, 2, "FOLDER"},
      {{"pack", "mod", "--jobs", "0"}, 2, "jobs"},
      {{"pack", "mod", "--bogus"}, 2, "--bogus"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back();
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Checked once after all the rows: several of them name a folder that could be packed, and still
  // no archive may appear beside it.
  EXPECT_FALSE(fs::exists(dir() / "mod.pbo"));
}

}  // namespace
}  // namespace pbo::tooltest
