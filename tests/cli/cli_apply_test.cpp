// `pbo apply`'s work on a runner's payload: the patch files laid over every archive named
// on the command line, each matched to a target by name, and nothing lost when the
// command line is wrong or an archive cannot be patched.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "apply_test_support.hpp"
#include "cli/apply_payload.hpp"
#include "cli/stop_signal.hpp"
#include "hooked_file_system.hpp"

namespace pbo::tooltest {
namespace {

using tool::ApplyOptions;
using tool::ApplyPayload;

using ApplyPayloadTest = ApplyTest;

TEST_F(ApplyPayloadTest, LaysThePayloadOverEachTargetKeepingMethodsAndTheOldArchives) {
  // Every file here is too small to shrink: each keeps its method as the archive had it.
  compressAll = true;
  const Bytes torvik = ReadBytes(Game("Torvik.pbo"));
  const Bytes other = ReadBytes(Game("other.PBO"));
  const ApplyRun run = Apply(TwoTargets(), {Game("Torvik.pbo"), Game("other.PBO")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Torvik.pbo: patched, 3 files laid over, 4 entries"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("other.PBO: patched, 1 files laid over, 2 entries"), std::string::npos)
      << run.out;
  EXPECT_TRUE(ReadBytes(Game("Torvik.pbo.bak")) == torvik);
  EXPECT_TRUE(ReadBytes(Game("other.PBO.bak")) == other);

  const std::vector<std::pair<std::string, Bytes>> torvikFiles = {
      {"config.cpp", BytesOf("class New {};")},
      {"data/keep.txt", BytesOf("kept as it was")},
      {"new/added.txt", BytesOf("added")},
      {"scripts/init.sqf", BytesOf("hint 10;")}};
  EXPECT_TRUE(Unpacked(Game("Torvik.pbo")) == torvikFiles);
  const std::vector<std::pair<std::string, Bytes>> otherFiles = {
      {"readme.txt", BytesOf("other, patched")}, {"x.sqf", BytesOf("hint 2;")}};
  EXPECT_TRUE(Unpacked(Game("other.PBO")) == otherFiles);

  const std::map<std::string, std::string> torvikMethods = {{"config.cpp", "compressed"},
                                                            {"data\\\\keep.txt", "stored"},
                                                            {"new\\\\added.txt", "compressed"},
                                                            {"scripts\\\\init.sqf", "stored"}};
  EXPECT_EQ(Methods(Game("Torvik.pbo")), torvikMethods);
  const std::map<std::string, std::string> otherMethods = {{"readme.txt", "compressed"},
                                                           {"x.sqf", "stored"}};
  EXPECT_EQ(Methods(Game("other.PBO")), otherMethods);
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

TEST_F(ApplyPayloadTest, AWrongCommandLineChangesNoArchive) {
  fs::create_directories(dir() / "second");
  fs::copy_file(Game("Torvik.pbo"), dir() / "second" / "Torvik.pbo");
  fs::copy_file(Game("Torvik.pbo"), Game("Unknown.pbo"));
  fs::create_directories(dir() / "folder" / "Other.pbo");
  struct Case {
    const char* what;
    std::vector<fs::path> archives;
    int exitCode;
    std::string message;
    maker::RunnerPayload payload = TwoTargets();
  };
  // A manifest's 8-bit names, 0x9B (CSI to an 8-bit terminal) among them.
  maker::RunnerPayload eightBit = TwoTargets();
  eightBit.targets[1] = "Oth\x9B[2Ker.pbo";
  // Each wrong archive comes after a right one, which must not have been patched.
  const Case cases[] = {
      {"not a target",
       {Game("Torvik.pbo"), Game("Unknown.pbo")},
       2,
       "Unknown.pbo: not a target of this patch (targets: Torvik.pbo, Other.pbo)"},
      {"a target twice",
       {Game("Torvik.pbo"), Game("other.PBO"), dir() / "second" / "Torvik.pbo"},
       2,
       "second/Torvik.pbo: names the target Torvik.pbo again"},
      {"missing", {Game("Torvik.pbo"), Game("Other.pbo")}, 1, "Other.pbo: no such file"},
      {"a folder",
       {Game("Torvik.pbo"), dir() / "folder" / "Other.pbo"},
       1,
       "folder/Other.pbo: is a folder, not an archive"},
      {"not a target of 8-bit names",
       {Game("Torvik.pbo"), Game("Unknown.pbo")},
       2,
       "Unknown.pbo: not a target of this patch (targets: Torvik.pbo, Oth\\x9B[2Ker.pbo)",
       eightBit},
  };
  const std::map<std::string, Bytes> before = FilesIn(dir() / "game");
  const std::map<std::string, Bytes> secondBefore = FilesIn(dir() / "second");
  for (const Case& c : cases) {
    const ApplyRun run = Apply(c.payload, c.archives);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_TRUE(FilesIn(dir() / "game") == before) << c.what;
    EXPECT_TRUE(FilesIn(dir() / "second") == secondBefore) << c.what;
  }
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

TEST_F(ApplyPayloadTest, ADamagedArchiveIsLeftAsItWasAndTheReportNamesThosePatchedBefore) {
  Bytes damaged = ReadBytes(Game("other.PBO"));
  damaged[damaged.size() - 1]++;  // the compressed entry's checksum no longer matches
  WriteBytes(Game("other.PBO"), damaged);
  const ApplyRun run = Apply(TwoTargets(), {Game("Torvik.pbo"), Game("other.PBO")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("other.PBO: not patched: the archive could not be unpacked intact"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("patched before the failure: " + Game("Torvik.pbo").string()),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("not patched: " + Game("other.PBO").string()), std::string::npos)
      << run.err;
  EXPECT_TRUE(ReadBytes(Game("other.PBO")) == damaged);
  EXPECT_FALSE(fs::exists(Game("other.PBO.bak")));
  // The archive before it stays patched, its previous one beside it.
  EXPECT_TRUE(fs::exists(Game("Torvik.pbo.bak")));
  EXPECT_EQ(Unpacked(Game("Torvik.pbo")).front().second, BytesOf("class New {};"));
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

TEST_F(ApplyPayloadTest, APatchFileLeavingItsFolderIsRefusedBeforeAnythingChanges) {
  // From the unpacked tree (tmp/pbo-patch-N/Torvik) three folders up is the test's folder.
  const maker::RunnerPayload payload = PatchPayload(
      {"Torvik.pbo"},
      {{"Torvik\\config.cpp", "class New {};"}, {"Torvik\\..\\..\\..\\escaped.txt", "outside"}});
  const std::map<std::string, Bytes> before = FilesIn(dir() / "game");
  const ApplyRun run = Apply(payload, {Game("Torvik.pbo")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("escaped.txt: not patched: the patch file's path leaves its folder"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir() / "escaped.txt"));
  EXPECT_TRUE(FilesIn(dir() / "game") == before);
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

// A hook that refuses `call` on paths inside `folder`.
std::function<IoResult(std::string_view, const std::string&)> Refuse(std::string call,
                                                                     std::string folder) {
  return [call, folder](std::string_view made, const std::string& path) {
    if (made == call && path.rfind(folder, 0) == 0) {
      return IoResult::Failed("refused by the test");
    }
    return IoResult::Ok();
  };
}

TEST_F(ApplyPayloadTest, AFailingWriteLeavesTheArchiveAsItWas) {
  struct Case {
    const char* what;
    maker::RunnerPayload payload;
    const char* refusedCall;  // in the game folder; none: the payload itself cannot be laid
  };
  const Case cases[] = {
      // config.cpp is a file in the tree: no folder can be made there.
      {"laying a file over", PatchPayload({"Torvik.pbo"}, {{"Torvik\\config.cpp\\x", "x"}}),
       nullptr},
      {"writing the new archive", TwoTargets(), "CreateNewOutputFile"},
      {"swapping it in", TwoTargets(), "RenameFile"},
  };
  const std::map<std::string, Bytes> before = FilesIn(dir() / "game");
  for (const Case& c : cases) {
    HookedFileSystem files;
    if (c.refusedCall != nullptr) files.before = Refuse(c.refusedCall, (dir() / "game").string());
    const ApplyRun run = Apply(c.payload, {Game("Torvik.pbo")}, &files);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.err.find("Torvik.pbo: not patched"), std::string::npos)
        << c.what << ": " << run.err;
    EXPECT_TRUE(FilesIn(dir() / "game") == before) << c.what;
    EXPECT_TRUE(NoTemporaryFolderLeft()) << c.what;
  }
}

// Each folder of the unpacked tree is listed once for the whole lay-over, not once per
// patch file: many files into one folder must not cost a listing each. The names still
// take the letter case of the items there (Config.CPP replaces config.cpp).
TEST_F(ApplyPayloadTest, LaysManyFilesIntoOneFolderListingItOnce) {
  constexpr std::size_t kFiles = 300;
  std::vector<std::pair<std::string, std::string>> files = {
      {"Torvik\\Config.CPP", "class New {};"}};
  for (std::size_t i = 0; i < kFiles; ++i) {
    files.push_back({"Torvik\\DATA\\many_" + std::to_string(i) + ".txt", std::to_string(i)});
  }
  HookedFileSystem counting;
  std::map<std::string, std::size_t> listings;
  const std::string temporary = tmp().string();
  counting.beforeList = [&](const std::string& path) {
    if (path.rfind(temporary, 0) == 0) ++listings[path.substr(temporary.size())];
  };
  const ApplyRun run = Apply(PatchPayload({"Torvik.pbo"}, files), {Game("Torvik.pbo")}, &counting);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("patched, " + std::to_string(kFiles + 1) + " files laid over"),
            std::string::npos)
      << run.out;
  ASSERT_FALSE(listings.empty());
  // The judgement's walk before the lay-over, the lay-over's one listing, the packer's walk
  // and the read-back's check at most.
  for (const auto& [folder, count] : listings) EXPECT_LE(count, 4u) << folder;

  const std::vector<std::pair<std::string, Bytes>> unpacked = Unpacked(Game("Torvik.pbo"));
  ASSERT_EQ(unpacked.size(), kFiles + 3);  // and init.sqf, kept
  EXPECT_EQ(unpacked.front(),
            (std::pair<std::string, Bytes>{"config.cpp", BytesOf("class New {};")}));
  const auto many = std::find_if(unpacked.begin(), unpacked.end(), [](const auto& file) {
    return file.first == "data/many_299.txt";
  });
  ASSERT_NE(many, unpacked.end());
  EXPECT_EQ(many->second, BytesOf("299"));
}

// `pbo apply` lets the runner's bytes go once the last archive's files are laid over, so
// that archive's pack has the memory: nothing of the payload may be read after that.
TEST_F(ApplyPayloadTest, ThePayloadIsLetGoOnlyOnceTheLastArchiveIsLaidOver) {
  maker::RunnerPayload payload = TwoTargets();
  // The files' bytes held apart, as a runner holds them, and spoiled when let go.
  std::vector<Bytes> held;
  for (maker::PayloadFile& file : payload.files) held.push_back(std::move(file.content));
  for (std::size_t i = 0; i < held.size(); ++i) payload.files[i].inRunner = held[i];
  tool::ApplyOptions options;
  options.archives = {Game("Torvik.pbo").string(), Game("other.PBO").string()};
  options.quiet = true;
  HookedFileSystem files;
  int letGo = 0;
  std::size_t archivesWritten = 0;
  files.before = [&](std::string_view call, const std::string&) {
    if (call == "CreateNewOutputFile") archivesWritten += letGo == 0 ? 0 : 1;
    return IoResult::Ok();
  };
  const int code = ApplyPayload(files, payload, options, [&] {
    ++letGo;
    for (Bytes& bytes : held) std::fill(bytes.begin(), bytes.end(), std::uint8_t{'#'});
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(letGo, 1);
  EXPECT_EQ(archivesWritten, 1u) << "let go before the last archive was packed";
  const std::vector<std::pair<std::string, Bytes>> torvik = {
      {"config.cpp", BytesOf("class New {};")},
      {"data/keep.txt", BytesOf("kept as it was")},
      {"new/added.txt", BytesOf("added")},
      {"scripts/init.sqf", BytesOf("hint 10;")}};
  EXPECT_TRUE(Unpacked(Game("Torvik.pbo")) == torvik);
  const std::vector<std::pair<std::string, Bytes>> other = {
      {"readme.txt", BytesOf("other, patched")}, {"x.sqf", BytesOf("hint 2;")}};
  EXPECT_TRUE(Unpacked(Game("other.PBO")) == other);
}

// The read-back compares every entry with its file (an entry the patch left alone, whose
// block was copied, with the old archive's block): a stored entry has no checksum, so a
// byte that changes on its way to the disk would otherwise pass unnoticed.
TEST_F(ApplyPayloadTest, AnArchiveThatReadsBackWrongIsNeverPutInPlace) {
  const std::map<std::string, Bytes> before = FilesIn(dir() / "game");
  HookedFileSystem files;
  files.beforeView = [](const std::string& path) {
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tmp") != 0) return;
    Bytes written = ReadBytes(path);
    const Bytes stored = BytesOf("kept as it was");
    const auto at = std::search(written.begin(), written.end(), stored.begin(), stored.end());
    if (at != written.end()) *at ^= 0x20;  // "Kept as it was"
    WriteBytes(path, written);
  };
  const ApplyRun run = Apply(TwoTargets(), {Game("Torvik.pbo")}, &files);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("data\\keep.txt: its block is not the one it was copied from"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(FilesIn(dir() / "game") == before);
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

// A stop is the process's own state: it is asked for in a child process (forked, so it
// works on this test's folder), and the folder is looked at here.
TEST_F(ApplyPayloadTest, AStopLeavesTheArchiveItCameDuringAsItWas) {
  const std::map<std::string, Bytes> before = FilesIn(dir() / "game");
  // The stop comes as the second archive's new file is created: the first stays patched.
  const auto stopDuringTheSecond = [&] {
    HookedFileSystem files;
    int created = 0;
    files.before = [&](std::string_view call, const std::string& path) {
      if (call == "CreateNewOutputFile" && path.rfind((dir() / "game").string(), 0) == 0 &&
          ++created == 2) {
        tool::RequestStop(tool::StopKind::kInterrupt);
      }
      return IoResult::Ok();
    };
    ApplyOptions options;
    options.archives = {Game("Torvik.pbo").string(), Game("other.PBO").string()};
    options.quiet = true;
    std::exit(ApplyPayload(files, TwoTargets(), options));
  };
  EXPECT_EXIT(
      stopDuringTheSecond(), ::testing::ExitedWithCode(130),
      "other.PBO: interrupted; the archive is left as it was(.|\n)*patched before the stop: .*"
      "Torvik.pbo");
  EXPECT_TRUE(ReadBytes(Game("other.PBO")) == before.at("other.PBO"));
  EXPECT_FALSE(fs::exists(Game("other.PBO.bak")));
  EXPECT_TRUE(ReadBytes(Game("Torvik.pbo.bak")) == before.at("Torvik.pbo"));
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

}  // namespace
}  // namespace pbo::tooltest
