// `pbo patch`: the patch runner's procedure without windows, and that nothing is lost
// when it cannot finish.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "cli/tree_removal.hpp"
#include "core/layout.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Runs the tool's patch command on a small archive in a scratch folder and compares the resulting
// bytes, entries, messages and exit codes. The fixture lays down a source tree; a test packs it,
// or assembles an archive by hand, fills the patch folder, runs the patch, and often unpacks the
// result into "check" to compare it with the expected files. The steps share nothing but files
// under dir(), so the old archive must be read before the patch replaces it, and tests that loop
// over patch runs put archive, .bak and patch folder back for each case. The last test calls the
// removal function directly on a plain folder.
class ToolPatchTest : public ToolTest {
 protected:
  // Nothing is packed here, so that a test can still add files to the tree or choose its own pack
  // options; the patch folder is left to each test too.
  void SetUp() override {
    ToolTest::SetUp();
    WriteBytes(dir() / "Torvik" / "config.cpp", BytesOf("class Old {};"));
    WriteBytes(dir() / "Torvik" / "data" / "keep.txt", BytesOf("kept as it was"));
    fs::create_directories(dir() / "game");
  }
  // is_empty throws when the folder does not exist, so this also requires that the runs left the
  // temporary folder itself standing.
  bool TempFolderIsEmpty() const { return fs::is_empty(tmp()); }
};

TEST_F(ToolPatchTest, LaysThePatchOverTheArchiveAndKeepsTheOldOneAsBak) {
  ASSERT_EQ(Run({"pack", "-q", "Torvik", "game"}).exitCode, 0);
  // Read now because the patch puts a new file under this name; the .bak is later compared with
  // these bytes.
  const Bytes original = ReadBytes(dir() / "game" / "Torvik.pbo");
  WriteBytes(dir() / "patch" / "Config.CPP", BytesOf("class New {};"));  // other letter case
  WriteBytes(dir() / "patch" / "new" / "added.txt", BytesOf("added"));
  const ToolRun run = Run({"patch", "-q", "game/Torvik.pbo", "patch"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo.bak") == original);
  ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
  const auto files = TreeContents(dir() / "check" / "Torvik");
  // One config.cpp only, spelled as the archive had it: Config.CPP from the patch must replace
  // that entry's content, not become a second entry beside it.
  const std::vector<std::pair<std::string, Bytes>> expected = {
      {"config.cpp", BytesOf("class New {};")},
      {"data/keep.txt", BytesOf("kept as it was")},
      {"new/added.txt", BytesOf("added")}};
  EXPECT_TRUE(files == expected);
  EXPECT_TRUE(TempFolderIsEmpty());
}

// A second run is judged on the unpacked archive: with the patch's files all there with
// their bytes and its removals gone, nothing is written and the .bak keeps the original;
// any difference patches again.
TEST_F(ToolPatchTest, ASecondRunOfTheSamePatchWritesNothingAndKeepsTheOriginalBak) {
  // Added before packing, so that the first run has a real entry to take out and a second run can
  // find that removal already done.
  WriteBytes(dir() / "Torvik" / "scripts" / "old.sqs", BytesOf("old script"));
  ASSERT_EQ(Run({"pack", "-q", "Torvik", "game"}).exitCode, 0);
  const Bytes original = ReadBytes(dir() / "game" / "Torvik.pbo");
  // The first run is the same in every case and removes scripts/old.sqs; `change` and
  // `secondRemove` shape only the second run, and `alreadyPatched` picks which outcome is checked.
  struct Case {
    const char* what;
    std::function<void()> change;  // to the patch folder before the second run
    std::vector<std::string> secondRemove;
    bool alreadyPatched;
  };
  // The grown file goes from 13 to 14 bytes by a trailing space, so comparing only the first 13
  // would wrongly find it unchanged. In the last case the patch files are all in place, but
  // data/keep.txt was not removed by the first run, and that alone must cause a new patch.
  const Case cases[] = {
      {"the same files", [] {}, {"scripts/old.sqs"}, true},
      {"the same bytes under another letter case",
       [&] { fs::rename(dir() / "patch" / "Config.CPP", dir() / "patch" / "CONFIG.cpp"); },
       {"scripts/old.sqs"},
       true},
      {"a file changed",
       [&] { WriteBytes(dir() / "patch" / "new" / "added.txt", BytesOf("added again")); },
       {"scripts/old.sqs"},
       false},
      {"a file grown by a byte",
       [&] { WriteBytes(dir() / "patch" / "Config.CPP", BytesOf("class New {}; ")); },
       {"scripts/old.sqs"},
       false},
      {"a file new to the archive",
       [&] { WriteBytes(dir() / "patch" / "more.txt", BytesOf("more")); },
       {"scripts/old.sqs"},
       false},
      {"a removal still there", [] {}, {"scripts/old.sqs", "data/keep.txt"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir() / "game" / "Torvik.pbo", original);
    fs::remove(dir() / "game" / "Torvik.pbo.bak");
    // Without this, files of the case before would stay: a renamed CONFIG.cpp would lie next to
    // the new Config.CPP on a file system that tells letter case apart.
    fs::remove_all(dir() / "patch");
    WriteBytes(dir() / "patch" / "Config.CPP", BytesOf("class New {};"));
    WriteBytes(dir() / "patch" / "new" / "added.txt", BytesOf("added"));
    ASSERT_EQ(
        Run({"patch", "-q", "game/Torvik.pbo", "patch", "--remove", "scripts/old.sqs"}).exitCode,
        0);
    // The state between the two runs: the archive must still equal it when nothing is written, and
    // the .bak must equal it when the second run patches again.
    const Bytes patched = ReadBytes(dir() / "game" / "Torvik.pbo");
    c.change();
    // No -q here, since the message looked for below is read from this run's standard output.
    std::vector<std::string> args = {"patch", "game/Torvik.pbo", "patch"};
    for (const std::string& name : c.secondRemove) args.insert(args.end(), {"--remove", name});
    const ToolRun again = Run(args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Checked both ways: the message must appear when nothing differs and must be missing when
    // anything does.
    EXPECT_EQ(again.out.find("already patched; nothing written") != std::string::npos,
              c.alreadyPatched)
        << again.out;
    if (c.alreadyPatched) {
      EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo") == patched);
      // A needless second write would have put the already patched archive here, and the original
      // would be lost.
      EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo.bak") == original);
    } else {
      EXPECT_FALSE(ReadBytes(dir() / "game" / "Torvik.pbo") == patched);
      // A real second patch backs up the archive it replaces, so the .bak now holds the first
      // run's result and no longer the original.
      EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo.bak") == patched);
    }
  }
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(ToolPatchTest, LinksInThePatchAreNamedAndNeverFollowed) {
  ASSERT_EQ(Run({"pack", "-q", "Torvik", "game"}).exitCode, 0);
  WriteBytes(dir() / "secret.txt", BytesOf("not for the archive"));
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  fs::create_symlink(dir() / "secret.txt", dir() / "patch" / "stolen.txt");
  // This link points at an ordinary file within the patch folder, so it shows that a link is left
  // out for being a link, not for where it leads.
  fs::create_symlink(dir() / "patch" / "config.cpp", dir() / "patch" / "inside.txt");
  const ToolRun run = Run({"patch", "-q", "game/Torvik.pbo", "patch"});
  // Skipped links do not fail the run, and they are named on standard error even with -q.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("stolen.txt: not packed: a link"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("inside.txt: not packed: a link"), std::string::npos) << run.err;
  ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
  const auto files = TreeContents(dir() / "check" / "Torvik");
  const std::vector<std::pair<std::string, Bytes>> expected = {
      {"config.cpp", BytesOf("class New {};")}, {"data/keep.txt", BytesOf("kept as it was")}};
  EXPECT_TRUE(files == expected);
}

TEST_F(ToolPatchTest, EachEntryKeepsItsPackingMethodAndNewFilesAreCompressed) {
  // Some engines refuse compressed scripts: a stored entry must stay stored when patched.
  WriteBytes(dir() / "Torvik" / "init.sqf", BytesOf("hint \"stored script\";"));
  // Every file here is too small to shrink: --compress-all keeps each method as asked.
  const ToolRun packed = Run({"pack", "-q", "--compress-all", "Torvik", "game", "--store-only",
                              "*.sqf", "--store-only", "data\\**"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  // The key for data\keep.txt holds two backslashes, because the names are compared as the JSON
  // listing escapes them.
  const std::map<std::string, std::string> before = {
      {"config.cpp", "compressed"}, {"data\\\\keep.txt", "stored"}, {"init.sqf", "stored"}};
  EXPECT_EQ(MethodsByName(Run({"list", "--json", "game/Torvik.pbo"}).out), before);

  WriteBytes(dir() / "patch" / "INIT.sqf", BytesOf("hint \"patched script\";"));
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  // The patch run below gets no --store-only, so init.sqf can only stay stored because its old
  // entry was. This file has no old entry and must come out compressed in spite of the same
  // extension.
  WriteBytes(dir() / "patch" / "extra.sqf", BytesOf("hint \"new script\";"));
  const ToolRun run = Run({"patch", "-q", "--compress-all", "game/Torvik.pbo", "patch"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> after = before;
  after["extra.sqf"] = "compressed";
  EXPECT_EQ(MethodsByName(Run({"list", "--json", "game/Torvik.pbo"}).out), after);
  ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
  EXPECT_TRUE(ReadBytes(dir() / "check" / "Torvik" / "init.sqf") ==
              BytesOf("hint \"patched script\";"));
}

TEST_F(ToolPatchTest, KeepsAProductEntryByteForByte) {
  // Built by hand: a zeroed block of kProductEntrySize bytes with the tag copied in at its offset,
  // followed by an ordinary archive.
  Bytes archive(kProductEntrySize, 0);
  std::copy(kProductTag, kProductTag + kProductTagLength, archive.begin() + kProductTagOffset);
  archive[20] = 0x5A;  // whatever else the product entry holds is kept too
  const Bytes rest =
      AssembleArchive({{CompressedEntry("config.cpp", BytesOf("class Old {};"))}, {}, false});
  archive.insert(archive.end(), rest.begin(), rest.end());
  WriteBytes(dir() / "game" / "Torvik.pbo", archive);
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  const ToolRun run = Run({"patch", "-q", "game/Torvik.pbo", "patch"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes patched = ReadBytes(dir() / "game" / "Torvik.pbo");
  // Must stop the test on failure: the three-iterator std::equal below reads kProductEntrySize
  // bytes from `patched` without checking its length.
  ASSERT_GT(patched.size(), kProductEntrySize);
  EXPECT_TRUE(std::equal(archive.begin(), archive.begin() + kProductEntrySize, patched.begin()));
  EXPECT_NE(Run({"list", "game/Torvik.pbo"}).out.find("product entry: present"), std::string::npos);
  EXPECT_EQ(Run({"verify", "game/Torvik.pbo"}).exitCode, 0);
  ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
  EXPECT_TRUE(ReadBytes(dir() / "check" / "Torvik" / "config.cpp") == BytesOf("class New {};"));
}

TEST_F(ToolPatchTest, KeepsHeaderPropertiesOfLaterArchives) {
  ASSERT_EQ(Run({"pack", "-q", "Torvik", "game", "--prefix", "x\\torvik"}).exitCode, 0);
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  // No --prefix is given here, so the property listed afterwards can only have been carried over
  // from the old archive.
  ASSERT_EQ(Run({"patch", "-q", "game/Torvik.pbo", "patch"}).exitCode, 0);
  const ToolRun list = Run({"list", "game/Torvik.pbo"});
  EXPECT_NE(list.out.find("property prefix = x\\torvik"), std::string::npos) << list.out;
}

TEST_F(ToolPatchTest, FailuresLeaveTheArchiveUntouched) {
  // Compressed, so that the last byte damaged below is a checksum's.
  ASSERT_EQ(Run({"pack", "-q", "--compress-all", "Torvik", "game"}).exitCode, 0);
  const Bytes original = ReadBytes(dir() / "game" / "Torvik.pbo");
  {
    const ToolRun run = Run({"patch", "game/Torvik.pbo", "no-such-patch"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no-such-patch"), std::string::npos) << run.err;
  }
  {
    // An entry that cannot be unpacked intact would be lost by repacking.
    Bytes damaged = original;
    // Adding one changes the byte whatever it was, 0xFF wrapping round to 0x00, so the stored
    // checksum can no longer match the content.
    damaged[damaged.size() - 1]++;
    WriteBytes(dir() / "game" / "Torvik.pbo", damaged);
    WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
    const ToolRun run = Run({"patch", "game/Torvik.pbo", "patch"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("left as it was"), std::string::npos) << run.err;
    // Compared with the damaged bytes, not the original: a refused patch neither repairs nor
    // rewrites the archive.
    EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo") == damaged);
    EXPECT_FALSE(fs::exists(dir() / "game" / "Torvik.pbo.bak"));
  }
  EXPECT_TRUE(TempFolderIsEmpty());
}

// `--remove` takes entries out once the patch folder is laid over, names found as the
// archive spells them; a name that would leave the tree is a wrong command line, refused
// before the archive is read.
TEST_F(ToolPatchTest, RemovesEntriesNamedInAnyLetterCaseAndSeparator) {
  // Mixed case on purpose, so that scripts/OLD.SQS and scripts\old.sqs below both differ from the
  // recorded spelling.
  WriteBytes(dir() / "Torvik" / "Scripts" / "Old.sqs", BytesOf("old script"));
  ASSERT_EQ(Run({"pack", "-q", "Torvik", "game"}).exitCode, 0);
  const Bytes original = ReadBytes(dir() / "game" / "Torvik.pbo");
  const std::pair<std::string, Bytes> config{"config.cpp", BytesOf("class Old {};")};
  const std::pair<std::string, Bytes> keep{"data/keep.txt", BytesOf("kept as it was")};
  const std::pair<std::string, Bytes> old{"Scripts/Old.sqs", BytesOf("old script")};
  using Files = std::map<std::string, Bytes>;
  struct Case {
    const char* what;
    std::vector<std::string> remove;
    int exitCode;
    Files left;              // the archive's files afterwards
    std::string said;        // on standard error, when not empty
    bool emptyPatch = true;  // the patch folder exists with nothing in it
  };
  // Exit code 2 is for names refused as a wrong command line; "data" is a well-formed name and
  // fails with 1 because it turns out to be a folder. An absent name is no error. In the last case
  // the patch supplies config.cpp and it is still gone afterwards, which holds only if removals
  // follow the laying over; the other way round the file would come back.
  const Case cases[] = {
      {"letter case folded, '/'", {"scripts/OLD.SQS"}, 0, {config, keep}, ""},
      {"'\\'", {"DATA\\Keep.txt"}, 0, {config, old}, ""},
      {"two at once", {"Data/keep.txt", "scripts\\old.sqs"}, 0, {config}, ""},
      {"absent", {"nothing/here.txt"}, 0, {config, keep, old}, ""},
      {"a folder",
       {"data"},
       1,
       {config, keep, old},
       "data: cannot write file: not removed: a folder"},
      {"leaving the tree",
       {"../outside.txt"},
       2,
       {config, keep, old},
       "../outside.txt: --remove takes an entry's name inside the archive"},
      {"absolute", {"/etc/hosts"}, 2, {config, keep, old}, "--remove takes an entry's name"},
      {"empty component", {"data//keep.txt"}, 2, {config, keep, old}, "--remove takes"},
      {"laid over, then removed", {"config.cpp"}, 0, {keep, old}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir() / "game" / "Torvik.pbo", original);
    // A case that succeeds leaves a .bak behind, which would break the check in a later failing
    // case that none was made.
    fs::remove(dir() / "game" / "Torvik.pbo.bak");
    fs::remove_all(dir() / "patch");
    fs::create_directories(dir() / "patch");
    if (!c.emptyPatch) WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
    std::vector<std::string> args = {"patch", "-q", "game/Torvik.pbo", "patch"};
    for (const std::string& name : c.remove) args.insert(args.end(), {"--remove", name});
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (!c.said.empty()) EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    if (c.exitCode != 0) {
      EXPECT_TRUE(ReadBytes(dir() / "game" / "Torvik.pbo") == original);
      EXPECT_FALSE(fs::exists(dir() / "game" / "Torvik.pbo.bak"));
    }
    // Files unpacked for the case before would otherwise be counted as still in the archive.
    fs::remove_all(dir() / "check");
    // Done for the refused cases as well: the archive must still unpack and hold all three files.
    ASSERT_EQ(Run({"unpack", "-q", "game/Torvik.pbo", "check"}).exitCode, 0);
    const auto unpacked = TreeContents(dir() / "check" / "Torvik");
    // Compared as maps so that order does not matter: by bytes Scripts/Old.sqs sorts before
    // config.cpp, while the cases list it last.
    EXPECT_TRUE(Files(unpacked.begin(), unpacked.end()) == c.left);
  }
  EXPECT_FALSE(fs::exists(dir() / "outside.txt"));
  EXPECT_TRUE(TempFolderIsEmpty());
}

// The removal itself, whatever its callers checked: nothing outside the tree and no folder
// of it is ever removed, and the names are found letter case aside.
TEST_F(ToolPatchTest, RemovalFromATreeStaysInsideItAndRemovesOnlyFiles) {
  const fs::path tree = dir() / "tree";
  WriteBytes(tree / "Data" / "Keep.txt", BytesOf("keep"));
  // Lies right beside the tree, where ..\outside.txt leads, so a removal that followed the name
  // would delete a real file.
  WriteBytes(dir() / "outside.txt", BytesOf("outside"));
  PosixFileSystem files;
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool removes;
    std::size_t removed;
  };
  // The order matters, as the tree is not rebuilt between cases: the first two must leave
  // Data/Keep.txt in place for the last to remove. There two names give a count of 1, since the
  // absent one is passed over without stopping the run or being counted.
  const Case cases[] = {
      {"leaving the tree", {"..\\outside.txt"}, false, 0},
      {"a folder", {"DATA"}, false, 0},
      {"absent, then present in another case", {"nothing.txt", "data\\KEEP.TXT"}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t removed = 0;
    const Status status = tool::RemoveFromTree(files, tree.string(), c.names, removed);
    EXPECT_EQ(static_cast<bool>(status), c.removes) << status.reason;
    EXPECT_EQ(removed, c.removed);
    EXPECT_TRUE(fs::exists(dir() / "outside.txt"));
    // Holds after the last case too, when the folder has lost its only file: an emptied folder is
    // not removed.
    EXPECT_TRUE(fs::is_directory(tree / "Data"));
  }
  EXPECT_FALSE(fs::exists(tree / "Data" / "Keep.txt"));
}

}  // namespace
}  // namespace pbo::tooltest
