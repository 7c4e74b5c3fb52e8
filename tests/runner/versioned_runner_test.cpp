// Runners that know the archives they were made for, used as a person uses them under
// Wine: an archive of the old version patched into the new one (files changed, added and
// taken out), run again and left alone as already patched, a third version named and left
// alone, a runner whose payload was damaged after it was made, a version-1 runner, and the
// box at the end of a run that did not patch every target.
//
// The runners are made as a modder makes them, by `pbo.exe make-patch` from a project that
// names two versions of each target (MakeVersionedRunner).

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addon_tree.hpp"
#include "archive_tools.hpp"
#include "made_run.hpp"
#include "payload/manifest.hpp"
#include "pe/image.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "test_settings.hpp"
#include "tool_run.hpp"

namespace driver {
namespace {

const std::string kDone = "Status: Done";
const std::string kSummaryCaption = "Patch not complete";

// One target of a runner: the archive's name and the trees of the version the patch was
// made for and of the version it makes.
struct VersionedTarget {
  std::string archive;  // "Held.pbo"
  FileTree from;
  FileTree to;
  std::string Base() const { return archive.substr(0, archive.find_last_of('.')); }
};

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// What make-patch says of a target made from two versions, counted here from the trees.
std::string SummaryLineOf(const VersionedTarget& target) {
  std::size_t changed = 0;
  std::size_t added = 0;
  std::size_t unchanged = 0;
  for (const auto& [name, bytes] : target.to) {
    const auto old = target.from.find(name);
    if (old == target.from.end()) {
      ++added;
    } else if (old->second != bytes) {
      ++changed;
    } else {
      ++unchanged;
    }
  }
  const std::size_t removed = target.from.size() - changed - unchanged;
  return target.archive + ": " + std::to_string(changed) + " changed, " + std::to_string(added) +
         " added, " + std::to_string(removed) + " removed, " + std::to_string(unchanged) +
         " unchanged";
}

// The runner that takes each target from `from` to `to`, made as a modder makes it: a
// project whose targets name the old version as an archive (`from`, packed here through
// the library) and the new one as a folder (`to`), turned into a runner by the build's
// `pbo.exe make-patch` from the build's template, which computes the changed and added
// files, the removals and the recorded base itself. The one place the scenarios make a
// runner.
void MakeVersionedRunner(const std::vector<VersionedTarget>& targets, const std::string& output) {
  const std::string made = output.substr(0, output.find_last_of('\\'));
  const std::string project = made + "\\project";
  MakeFolders(project + "\\v103");
  const auto banner = ReadWholeFile(kBannerFile);
  ASSERT_TRUE(banner.has_value()) << kBannerFile;
  ASSERT_TRUE(WriteWholeFile(project + "\\banner.bmp", *banner));
  ASSERT_TRUE(
      WriteWholeFile(project + "\\description.txt", "Takes the held-out addon from 1.03 to 1.04."));
  std::string text =
      "title = \"Held-out addon patch 1.04\"\n"
      "description = \"description.txt\"\n"
      "banner = \"banner.bmp\"\n"
      "link = \"http://www.example.org/held-out/\"\n"
      "credit = \"Runner scenarios\"\n";
  for (const VersionedTarget& target : targets) {
    const std::string source = project + "\\v103-source\\" + target.Base();
    WriteTree(source, target.from);
    ASSERT_TRUE(CompressFolder(source, project + "\\v103")) << target.archive;
    WriteTree(project + "\\v104\\" + target.Base(), target.to);
    text += "\n[[target]]\narchive = \"" + target.archive + "\"\n";
    text += "from = \"v103/" + target.archive + "\"\n";
    text += "to = \"v104/" + target.Base() + "\"\n";
  }
  ASSERT_TRUE(WriteWholeFile(project + "\\project.toml", text));
  const ToolRun run = RunTool(Quote(ProgramFolder() + "pbo.exe") + " make-patch " +
                                  Quote(project + "\\project.toml") + " -o " + Quote(output) +
                                  " --template " + Quote(ProgramFolder() + "runner.exe"),
                              made + "\\make-patch.txt");
  ASSERT_EQ(run.exitCode, DWORD{0}) << run.output;
  for (const VersionedTarget& target : targets) {
    EXPECT_NE(run.output.find(SummaryLineOf(target)), std::string::npos)
        << SummaryLineOf(target) << "\n"
        << run.output;
  }
}

// Edits the runner at `path` with the program-file editor.
template <typename Edit>
void EditRunner(const std::string& path, Edit edit) {
  const auto bytes = ReadWholeFile(path);
  ASSERT_TRUE(bytes.has_value()) << path;
  std::string error;
  std::optional<pbo::pe::Image> image = pbo::pe::Image::Read(Bytes(*bytes), error);
  ASSERT_TRUE(image.has_value()) << error;
  ASSERT_NO_FATAL_FAILURE(edit(*image));
  const std::vector<std::uint8_t> written = image->Write(error);
  ASSERT_FALSE(written.empty()) << error;
  ASSERT_TRUE(WriteWholeFile(path, std::string(written.begin(), written.end())));
}

// The held-out addon (a seed no other test uses) as version 1.03, and 1.04 derived from
// it: config.cpp changed at the same size, another file changed in size, a file added to
// an existing folder and one in a new sub-folder, three entries taken out (one the only
// file of its folder).
VersionedTarget HeldOutAddon(const std::string& scratch) {
  pbo::testdata::WriteAddonTree(scratch, 400 * 1024, 1031);
  VersionedTarget held{"Held.pbo", ReadTree(scratch), {}};
  held.from["Sounds\\alone\\only.wss"] = "the only file of its folder";
  held.to = held.from;
  std::string& config = held.to["config.cpp"];
  for (std::size_t i = 0; i < config.size(); i += 97) config[i] = config[i] == 'x' ? 'y' : 'x';
  std::vector<std::string> generated;
  for (const auto& [name, bytes] : held.from) {
    if (name.find('\\') != std::string::npos && !bytes.empty() && name != "Data\\empty.sqf" &&
        name.rfind("Sounds\\alone", 0) != 0) {
      generated.push_back(name);
    }
  }
  if (generated.size() < 3) return held;  // the test asserts on the sizes
  held.to[generated[0]] += "appended in 1.04";
  held.to.erase(generated[1]);
  held.to.erase("empty.txt");
  held.to.erase("Sounds\\alone\\only.wss");
  held.to["scripts\\functions\\fn_added.sqf"] = "hint \"added in 1.04\";\r\n";
  held.to["newfolder\\deeper\\added.hpp"] = "class Added {};\r\n";
  return held;
}

// A small addon for the other targets of a run.
VersionedTarget SmallTarget(const std::string& archive, const std::string& salt) {
  VersionedTarget target{archive, {}, {}};
  target.from["config.cpp"] = "class CfgPatches { class " + salt + " {}; };\r\n";
  target.from["data\\values.txt"] = "values of " + salt;
  target.from["data\\old.txt"] = "taken out by the patch";
  target.to = target.from;
  target.to["config.cpp"] = "class CfgPatches { class " + salt + " { version = 2; }; };\r\n";
  target.to.erase("data\\old.txt");
  return target;
}

class VersionedRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = std::string(kWorkRoot) + "\\" + info->test_suite_name() + "." + info->name();
    RemoveTree(work_);
    RemoveRunnerLeftovers();
    MakeFolders(work_ + "\\addons");
    MakeFolders(work_ + "\\made");
    held_ = HeldOutAddon(work_ + "\\scratch\\Held");
    ASSERT_GE(held_.from.size(), 8u);
    ASSERT_NE(held_.from.at("config.cpp"), held_.to.at("config.cpp"));
    ASSERT_EQ(held_.from.at("config.cpp").size(), held_.to.at("config.cpp").size());
  }

  // Packs `tree` through the library into work\addons\<archive>; returns its bytes.
  std::string PackArchive(const std::string& archive, const FileTree& tree) {
    const std::string base = archive.substr(0, archive.find_last_of('.'));
    const std::string source = work_ + "\\source-" + std::to_string(++packs_) + "\\" + base;
    WriteTree(source, tree);
    EXPECT_TRUE(CompressFolder(source, work_ + "\\addons")) << archive;
    return ReadWholeFile(Archive(archive)).value_or("");
  }

  std::string Archive(const std::string& archive) const { return work_ + "\\addons\\" + archive; }
  std::string Runner() const { return work_ + "\\made\\HeldPatch.exe"; }

  RunnerOptions Options() {
    RunnerOptions options;
    options.program = Runner();
    options.logPath = work_ + "\\status-" + std::to_string(++runs_) + ".log";
    return options;
  }

  // What an archive holds now, unpacked through the library into a fresh folder.
  FileTree Content(const std::string& archive) {
    const std::string folder = work_ + "\\check-" + std::to_string(++checks_);
    MakeFolders(folder);
    EXPECT_TRUE(DecompressArchive(Archive(archive), folder)) << archive;
    return ReadTree(folder + "\\" + archive.substr(0, archive.find_last_of('.')));
  }

  // Presses Apply patch and answers each target's dialog in turn with its archive, or
  // cancels it (an empty name).
  static void Answer(RunnerProcess& runner, const std::vector<std::string>& archives,
                     const std::vector<std::string>& paths) {
    runner.Press(IDC_APPLY);
    for (std::size_t i = 0; i < archives.size(); ++i) {
      const auto type = runner.FileDialogType(60000);
      ASSERT_TRUE(type.has_value()) << "no open-file dialog for " << archives[i];
      EXPECT_EQ(*type, archives[i]);
      if (paths[i].empty()) {
        ASSERT_TRUE(runner.CancelFileDialog());
      } else {
        ASSERT_TRUE(runner.ChooseFile(paths[i])) << archives[i];
      }
    }
  }

  // The boxes here may wait for a runner judging a whole addon under Wine.
  static void ExpectBox(RunnerProcess& runner, const std::string& caption,
                        const std::string& text) {
    driver::ExpectBox(runner, caption, text, false, 60000);
  }

  static bool Logged(const std::vector<std::string>& log, const std::string& status) {
    return std::find(log.begin(), log.end(), status) != log.end();
  }

  std::string work_;
  VersionedTarget held_;
  int packs_ = 0;
  int runs_ = 0;
  int checks_ = 0;
};

// 1.03 to 1.04, with a second target that only takes entries out; then the same runner
// again over its own result.
TEST_F(VersionedRunnerTest, OldVersionBecomesTheNewOneAndASecondRunLeavesItAlone) {
  const VersionedTarget lean = [] {
    VersionedTarget target = SmallTarget("Lean.pbo", "Lean");
    target.to = target.from;
    target.to.erase("data\\old.txt");  // removals only: no file to lay over
    return target;
  }();
  ASSERT_NO_FATAL_FAILURE(MakeVersionedRunner({held_, lean}, Runner()));
  const std::string heldOriginal = PackArchive(held_.archive, held_.from);
  const std::string leanOriginal = PackArchive(lean.archive, lean.from);
  ASSERT_FALSE(heldOriginal.empty() || leanOriginal.empty());
  const std::vector<std::string> archives = {held_.archive, lean.archive};
  const std::vector<std::string> paths = {Archive(held_.archive), Archive(lean.archive)};

  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Runner();
  ASSERT_NO_FATAL_FAILURE(Answer(runner, archives, paths));
  ASSERT_TRUE(runner.WaitForStatus(kDone, 180000));
  ExpectNoBox(runner);
  const std::vector<std::string> first = runner.StatusLog();
  EXPECT_TRUE(Logged(first, "Status: Successfully patched: Held.pbo"));
  EXPECT_TRUE(Logged(first, "Status: Successfully patched: Lean.pbo"));
  const FileTree heldNow = Content(held_.archive);
  EXPECT_TRUE(heldNow == held_.to) << "holds:\n"
                                   << Describe(heldNow) << "expected:\n"
                                   << Describe(held_.to);
  EXPECT_TRUE(Content(lean.archive) == lean.to) << Describe(Content(lean.archive));
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive) + ".bak") == heldOriginal);
  EXPECT_TRUE(ReadWholeFile(Archive(lean.archive) + ".bak") == leanOriginal);

  const auto heldPatched = ReadWholeFile(Archive(held_.archive));
  const auto leanPatched = ReadWholeFile(Archive(lean.archive));
  ASSERT_NO_FATAL_FAILURE(Answer(runner, archives, paths));
  ASSERT_TRUE(runner.WaitForStatusCount(first.size() + 7, kDone, 180000));
  ExpectNoBox(runner);
  const std::vector<std::string> log = runner.StatusLog();
  EXPECT_EQ(
      std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(first.size()), log.end()),
      (std::vector<std::string>{"Status: Extracting resources", "Status: Unpacking Held.pbo",
                                "Status: Already patched: Held.pbo", "Status: Unpacking Lean.pbo",
                                "Status: Already patched: Lean.pbo",
                                "Status: Deleting temporary files", kDone}));
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive)) == heldPatched) << "the archive changed";
  EXPECT_TRUE(ReadWholeFile(Archive(lean.archive)) == leanPatched) << "the archive changed";
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive) + ".bak") == heldOriginal);
  EXPECT_TRUE(ReadWholeFile(Archive(lean.archive) + ".bak") == leanOriginal);
  ExpectClosesWithZero(runner);
}

// A third version: config.cpp other than the base's, an entry of the base missing, one it
// did not have. The box names them in the base's order, then the extra one.
TEST_F(VersionedRunnerTest, ThirdVersionIsNamedAndLeftAsItWas) {
  ASSERT_NO_FATAL_FAILURE(MakeVersionedRunner({held_}, Runner()));
  FileTree third = held_.from;
  third["config.cpp"] += "// edited by a player\r\n";
  const std::string missing = held_.from.rbegin()->first;  // sorts after config.cpp
  ASSERT_GT(missing, std::string("config.cpp"));
  third.erase(missing);
  third["zzz_extra.txt"] = "not in 1.03";
  const std::string before = PackArchive(held_.archive, third);
  ASSERT_FALSE(before.empty());

  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Runner();
  ASSERT_NO_FATAL_FAILURE(Answer(runner, {held_.archive}, {Archive(held_.archive)}));
  ExpectBox(runner, "Error",
            "Held.pbo is not the version this patch was made for: config.cpp differs, " + missing +
                " is missing, zzz_extra.txt is extra\r\nNothing was changed.");
  ExpectBox(runner, kSummaryCaption,
            "Not every archive was patched:\r\nHeld.pbo: another version, not changed");
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  EXPECT_EQ(runner.StatusLog(),
            (std::vector<std::string>{"Status: Extracting resources", "Status: Unpacking Held.pbo",
                                      "Status: Deleting temporary files", kDone}));
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive)) == before) << "the archive changed";
  EXPECT_FALSE(FileExists(Archive(held_.archive) + ".bak"));
  EXPECT_FALSE(FolderExists(TempFolder() + "unpack"));
  ExpectClosesWithZero(runner);
}

// A removal that cannot be made: the entry's file in the unpacked tree held open by
// another program when the runner comes to take it out. Packed, the tree would keep the
// entry: the copy has failed, and the archive stays as it was.
TEST_F(VersionedRunnerTest, RemovalThatCannotBeMadeFailsTheCopy) {
  const VersionedTarget lean = SmallTarget("Lean.pbo", "Lean");
  ASSERT_NO_FATAL_FAILURE(MakeVersionedRunner({lean}, Runner()));
  const std::string before = PackArchive(lean.archive, lean.from);
  RunnerOptions options = Options();
  options.pauseAt = "Status: Copying files";
  RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started()) << Runner();
  ASSERT_NO_FATAL_FAILURE(Answer(runner, {lean.archive}, {Archive(lean.archive)}));
  ASSERT_TRUE(runner.WaitUntilHeld());
  const std::string removed = TempFolder() + "unpack\\Lean\\data\\old.txt";
  HANDLE held = CreateFileA(removed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << removed;
  runner.Resume();
  const auto box = runner.WaitForBox(60000);
  // Let go before the box is dismissed: the run clears the unpacked tree right after it.
  CloseHandle(held);
  ASSERT_TRUE(box.has_value()) << "no box came up";
  EXPECT_EQ(box->caption, "Error");
  EXPECT_EQ(box->text, "Error occured during patching. Errorcode=3\r\nFile not patched: Lean.pbo");
  runner.Dismiss(*box);
  ExpectBox(runner, kSummaryCaption,
            "Not every archive was patched:\r\nLean.pbo: failed (error code 3)");
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  EXPECT_TRUE(ReadWholeFile(Archive(lean.archive)) == before) << "the archive changed";
  EXPECT_FALSE(FileExists(Archive(lean.archive) + ".bak"));
  EXPECT_FALSE(FolderExists(TempFolder() + "unpack"));
  ExpectClosesWithZero(runner);
}

// One byte of a patch file changed in the program file after the runner was made, the
// manifest's digest kept: the payload is not the one made, and nothing may come of it.
TEST_F(VersionedRunnerTest, AlteredPayloadByteStopsTheRunWithCodeOne) {
  ASSERT_NO_FATAL_FAILURE(MakeVersionedRunner({held_}, Runner()));
  ASSERT_NO_FATAL_FAILURE(EditRunner(Runner(), [](pbo::pe::Image& image) {
    const auto type = pbo::pe::ResourceId::Name(pbo::payload::kPatchFileType);
    const auto name = pbo::pe::ResourceId::Name("PATCH1");
    const pbo::pe::Resource* file = image.resources().Find(type, name);
    ASSERT_NE(file, nullptr);
    ASSERT_FALSE(file->data.empty());
    std::vector<std::uint8_t> altered = file->data;
    altered[altered.size() / 2] ^= 0x01;
    image.resources().Set(type, name, file->language, std::move(altered));
  }));
  const std::string before = PackArchive(held_.archive, held_.from);
  DeleteFileA(SystemLibraryPath().c_str());

  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Runner();
  runner.Press(IDC_APPLY);
  ExpectBox(runner, "Error", "Error occured during patching. Errorcode=1");
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  ExpectNoBox(runner);  // no summary after the payload's own box
  EXPECT_FALSE(runner.FileDialogOpen());
  EXPECT_EQ(runner.StatusLog(), (std::vector<std::string>{"Status: Extracting resources", kDone}));
  // Checked before anything was written: not even the library, written last.
  EXPECT_FALSE(FolderExists(TempFolder() + "extract"));
  EXPECT_FALSE(FileExists(SystemLibraryPath()));
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive)) == before);
  EXPECT_FALSE(FileExists(Archive(held_.archive) + ".bak"));
  ExpectClosesWithZero(runner);
}

// The manifest of a version-1 runner: no digests, no base, no removals.
std::string VersionOneManifest(const pbo::payload::PayloadManifest& manifest) {
  std::string text = "pbo-payload 1\nlink\t" + manifest.linkAddress + "\n";
  for (const std::string& target : manifest.targets) text += "target\t" + target + "\n";
  for (const pbo::payload::PatchFileRecord& file : manifest.files) {
    text += "file\t" + file.resourceName + "\t" + file.relativePath + "\n";
  }
  return text;
}

// A runner from before versions were recorded patches as it did (its files laid over,
// nothing taken out); run again, it finds its files there and leaves the archive and the
// first backup alone.
TEST_F(VersionedRunnerTest, VersionOneRunnerPatchesAndThenSaysAlreadyPatched) {
  ASSERT_NO_FATAL_FAILURE(MakeVersionedRunner({held_}, Runner()));
  ASSERT_NO_FATAL_FAILURE(EditRunner(Runner(), [](pbo::pe::Image& image) {
    const auto type = pbo::pe::ResourceId::Name(pbo::payload::kManifestType);
    const auto name = pbo::pe::ResourceId::Name(pbo::payload::kManifestName);
    const pbo::pe::Resource* resource = image.resources().Find(type, name);
    ASSERT_NE(resource, nullptr);
    std::string error;
    const auto manifest = pbo::payload::ReadManifest(
        std::string(resource->data.begin(), resource->data.end()), error);
    ASSERT_TRUE(manifest.has_value()) << error;
    const std::string text = VersionOneManifest(*manifest);
    const auto reread = pbo::payload::ReadManifest(text, error);
    ASSERT_TRUE(reread.has_value()) << error;
    ASSERT_EQ(reread->version, 1);
    image.resources().Set(type, name, resource->language, Bytes(text));
  }));
  const std::string original = PackArchive(held_.archive, held_.from);
  FileTree expected = held_.from;  // the payload laid over, nothing taken out
  for (const auto& [name, bytes] : held_.to) expected[name] = bytes;

  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Runner();
  ASSERT_NO_FATAL_FAILURE(Answer(runner, {held_.archive}, {Archive(held_.archive)}));
  ASSERT_TRUE(runner.WaitForStatus(kDone, 180000));
  ExpectNoBox(runner);
  const std::size_t firstRun = runner.StatusLog().size();
  EXPECT_TRUE(Logged(runner.StatusLog(), "Status: Successfully patched: Held.pbo"));
  EXPECT_TRUE(Content(held_.archive) == expected) << Describe(Content(held_.archive));
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive) + ".bak") == original);

  const auto patched = ReadWholeFile(Archive(held_.archive));
  ASSERT_NO_FATAL_FAILURE(Answer(runner, {held_.archive}, {Archive(held_.archive)}));
  ASSERT_TRUE(runner.WaitForStatusCount(firstRun + 5, kDone, 180000));
  ExpectNoBox(runner);
  EXPECT_TRUE(Logged(runner.StatusLog(), "Status: Already patched: Held.pbo"));
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive)) == patched) << "the archive changed";
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive) + ".bak") == original)
      << "the first backup was replaced";
  ExpectClosesWithZero(runner);
}

// Three targets: the first patched, the second's dialog cancelled, the third another
// version. After the third's own box, one box tells each target's outcome.
TEST_F(VersionedRunnerTest, EndOfRunBoxTellsEachTargetsOutcome) {
  const VersionedTarget skipped = SmallTarget("Skip.pbo", "Skip");
  const VersionedTarget other = SmallTarget("Other.pbo", "Other");
  ASSERT_NO_FATAL_FAILURE(MakeVersionedRunner({held_, skipped, other}, Runner()));
  const std::string heldOriginal = PackArchive(held_.archive, held_.from);
  FileTree otherVersion = other.from;
  otherVersion["data\\values.txt"] = "values of a version the patch does not know";
  const std::string otherBefore = PackArchive(other.archive, otherVersion);
  const std::string skippedBefore = PackArchive(skipped.archive, skipped.from);

  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Runner();
  ASSERT_NO_FATAL_FAILURE(Answer(runner, {held_.archive, skipped.archive, other.archive},
                                 {Archive(held_.archive), "", Archive(other.archive)}));
  ExpectBox(runner, "Error",
            "Other.pbo is not the version this patch was made for: data\\values.txt differs\r\n"
            "Nothing was changed.");
  ExpectBox(runner, kSummaryCaption,
            "Not every archive was patched:\r\n"
            "Held.pbo: patched\r\n"
            "Skip.pbo: skipped (its file was not chosen)\r\n"
            "Other.pbo: another version, not changed");
  ASSERT_TRUE(runner.WaitForStatus(kDone));
  EXPECT_TRUE(Content(held_.archive) == held_.to);
  EXPECT_TRUE(ReadWholeFile(Archive(held_.archive) + ".bak") == heldOriginal);
  EXPECT_TRUE(ReadWholeFile(Archive(skipped.archive)) == skippedBefore);
  EXPECT_TRUE(ReadWholeFile(Archive(other.archive)) == otherBefore);
  EXPECT_FALSE(FileExists(Archive(skipped.archive) + ".bak"));
  EXPECT_FALSE(FileExists(Archive(other.archive) + ".bak"));
  ExpectClosesWithZero(runner);
}

}  // namespace
}  // namespace driver
