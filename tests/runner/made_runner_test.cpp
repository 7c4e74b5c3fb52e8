// Runners made by the build's own `pbo.exe make-patch` from the build's runner template,
// used as a person uses them under Wine: the project's title, credit and link on screen,
// both targets patched in the project's order, and `pbo.exe apply` giving the same result
// without the windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "made_project.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "test_settings.hpp"
#include "tool_run.hpp"

namespace driver {
namespace {

const std::string kDone = "Status: Done";

std::string Quote(const std::string& path) {
  return "\"" + path + "\"";
}

std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

std::string Describe(const FileTree& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree)
    text += "  " + path + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return text;
}

// Every test works in a fresh folder: the project, the targets' sources and their archives
// in "addons", and the runner made from the project.
class MadeRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = std::string(kWorkRoot) + "\\" + info->test_suite_name() + "." + info->name();
    RemoveTree(work_);
    MakeFolders(work_ + "\\addons");
    RemoveTree(TempFolder() + "extract");
    RemoveTree(TempFolder() + "unpack");

    project_ = SampleMadeProject();
    ASSERT_TRUE(project_.WriteTo(work_ + "\\project", kBannerFile));
    for (const MadeTarget& target : project_.targets) {
      const std::string source = work_ + "\\source\\" + target.Base();
      WriteTree(source, target.original);
      ASSERT_TRUE(CompressFolder(source, work_ + "\\addons")) << target.archive;
      originals_.push_back(ReadWholeFile(Archive(target)).value_or(""));
      ASSERT_FALSE(originals_.back().empty()) << target.archive;
    }

    const ToolRun made =
        Tool("make-patch " + Quote(work_ + "\\project\\project.toml") + " -o " + Quote(Made()) +
             " --template " + Quote(ProgramFolder() + "runner.exe"));
    ASSERT_EQ(made.exitCode, DWORD{0}) << made.output;
    ASSERT_TRUE(FileExists(Made())) << made.output;
  }

  std::string Made() const { return work_ + "\\made\\TorvikPatch.exe"; }
  std::string Archive(const MadeTarget& target, const std::string& folder = "addons") const {
    return work_ + "\\" + folder + "\\" + target.archive;
  }

  // The build's pbo.exe with `arguments`, run to its end.
  ToolRun Tool(const std::string& arguments) {
    MakeFolders(work_ + "\\made");
    return RunTool(Quote(ProgramFolder() + "pbo.exe") + " " + arguments,
                   work_ + "\\tool-" + std::to_string(++toolRuns_) + ".txt");
  }

  RunnerOptions Options() {
    RunnerOptions options;
    options.program = Made();
    options.logPath = work_ + "\\status-" + std::to_string(++runs_) + ".log";
    return options;
  }

  // What an archive holds now, read back through the library.
  FileTree ArchiveContent(const std::string& archive, const std::string& base) {
    const std::string folder = work_ + "\\check-" + std::to_string(++checks_);
    RemoveTree(folder);
    MakeFolders(folder);
    EXPECT_TRUE(DecompressArchive(archive, folder)) << archive;
    return ReadTree(folder + "\\" + base);
  }

  // Copies every target's original archive into work\<folder>.
  void CopyOriginals(const std::string& folder) {
    MakeFolders(work_ + "\\" + folder);
    for (std::size_t i = 0; i < project_.targets.size(); ++i) {
      ASSERT_TRUE(WriteWholeFile(Archive(project_.targets[i], folder), originals_[i]));
    }
  }

  // Apply patch, answer the open-file dialog of each target in the project's order (the
  // dialog offers that target's name only), and wait for the end of the run.
  void RunWholePatch(RunnerProcess& runner, const std::string& folder) {
    runner.Press(IDC_APPLY);
    for (const MadeTarget& target : project_.targets) {
      // The first dialog comes after the payload is written, each later one after the
      // previous target is packed.
      const auto type = runner.FileDialogType(60000);
      ASSERT_TRUE(type.has_value()) << "no open-file dialog for " << target.archive;
      EXPECT_EQ(*type, target.archive);
      ASSERT_TRUE(runner.ChooseFile(Archive(target, folder))) << target.archive;
    }
    ASSERT_TRUE(runner.WaitForStatus(kDone));
    if (const auto box = runner.WaitForBox(300)) {
      ADD_FAILURE() << "unexpected box \"" << box->caption << "\": " << box->text;
      runner.Dismiss(*box);
    }
  }

  std::string work_;
  MadeProject project_;
  std::vector<std::string> originals_;
  int toolRuns_ = 0;
  int runs_ = 0;
  int checks_ = 0;
};

TEST_F(MadeRunnerTest, MadeRunnerShowsTheProjectsTitleCreditAndLink) {
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Made();
  // The title is UTF-8 in the project and 8-bit in the runner: the window must show the
  // character itself, not its two UTF-8 bytes.
  EXPECT_EQ(runner.WideCaption(), L"Patch f\u00fcr Torvik");

  runner.Press(IDC_INFORMATION);
  HWND info = runner.WaitForDialog("Information");
  ASSERT_NE(info, nullptr) << "the information window did not open";
  const auto text = [&](int id) {
    char buffer[1024] = {};
    GetWindowTextA(GetDlgItem(info, id), buffer, sizeof(buffer));
    return std::string(buffer);
  };
  EXPECT_EQ(text(IDC_INFO_CREDIT), project_.credit);
  EXPECT_EQ(text(IDC_INFO_LINK), project_.link);
  PostMessageA(GetDlgItem(info, IDC_INFO_OK), BM_CLICK, 0, 0);
  const ULONGLONG end = GetTickCount64() + 10000;
  while (IsWindow(info) && GetTickCount64() < end) Sleep(20);
  EXPECT_FALSE(IsWindow(info)) << "OK did not close the information window";

  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value()) << "the program did not end after its window was closed";
  EXPECT_EQ(*code, 0u);
}

TEST_F(MadeRunnerTest, MadeRunnerPatchesBothTargetsInOrderAndKeepsTheOldOnes) {
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Made();
  ASSERT_NO_FATAL_FAILURE(RunWholePatch(runner, "addons"));

  const std::vector<std::string> log = runner.StatusLog();
  for (const MadeTarget& target : project_.targets) {
    SCOPED_TRACE(target.archive);
    EXPECT_NE(std::find(log.begin(), log.end(), "Status: Successfully patched: " + target.archive),
              log.end());
  }
  for (std::size_t i = 0; i < project_.targets.size(); ++i) {
    const MadeTarget& target = project_.targets[i];
    SCOPED_TRACE(target.archive);
    const FileTree content = ArchiveContent(Archive(target), target.Base());
    EXPECT_TRUE(content == target.Patched()) << "holds:\n"
                                             << Describe(content) << "expected:\n"
                                             << Describe(target.Patched());
    EXPECT_TRUE(ReadWholeFile(Archive(target) + ".bak") == originals_[i])
        << "the backup is not the original archive";
  }
  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

TEST_F(MadeRunnerTest, ToolApplyGivesTheMadeRunnersResult) {
  {
    RunnerProcess runner(Options());
    ASSERT_TRUE(runner.Started()) << Made();
    ASSERT_NO_FATAL_FAILURE(RunWholePatch(runner, "addons"));
    const auto code = runner.CloseAndWait();
    ASSERT_TRUE(code.has_value());
  }
  CopyOriginals("copyA");
  CopyOriginals("copyB");
  const MadeTarget& torvik = project_.targets[0];
  const MadeTarget& brenna = project_.targets[1];
  const ToolRun applied = Tool("apply " + Quote(Made()) + " " + Quote(Archive(torvik, "copyA")) +
                               " " + Quote(Archive(brenna, "copyB")));
  ASSERT_EQ(applied.exitCode, DWORD{0}) << applied.output;

  const std::pair<const MadeTarget*, const char*> runs[] = {{&torvik, "copyA"}, {&brenna, "copyB"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& [target, folder] = runs[i];
    SCOPED_TRACE(target->archive);
    const FileTree byRunner = ArchiveContent(Archive(*target), target->Base());
    const FileTree byTool = ArchiveContent(Archive(*target, folder), target->Base());
    ASSERT_FALSE(byRunner.empty());
    // Entry by entry, so that a difference names the entry.
    for (const auto& [path, bytes] : byRunner) {
      const auto found = byTool.find(path);
      if (found == byTool.end()) {
        ADD_FAILURE() << path << " is missing from the tool's result";
      } else {
        EXPECT_TRUE(found->second == bytes) << path << " differs";
      }
    }
    EXPECT_EQ(byTool.size(), byRunner.size()) << "the tool's result holds:\n" << Describe(byTool);
    EXPECT_TRUE(ReadWholeFile(Archive(*target, folder) + ".bak") == originals_[i])
        << "the backup is not the original archive";
  }
}

TEST_F(MadeRunnerTest, ToolApplyRefusesAnArchiveThePatchDoesNotTarget) {
  FileTree other;
  other["config.cpp"] = "class CfgPatches { class Other {}; };\r\n";
  other["data\\other.txt"] = "not a target of the patch";
  WriteTree(work_ + "\\source\\Other", other);
  MakeFolders(work_ + "\\others");
  ASSERT_TRUE(CompressFolder(work_ + "\\source\\Other", work_ + "\\others"));
  const std::string archive = work_ + "\\others\\Other.pbo";
  const std::string before = ReadWholeFile(archive).value_or("");
  ASSERT_FALSE(before.empty());

  const ToolRun applied = Tool("apply " + Quote(Made()) + " " + Quote(archive));
  EXPECT_EQ(applied.exitCode, DWORD{2}) << applied.output;
  EXPECT_NE(applied.output.find("Other.pbo"), std::string::npos)
      << "the refusal does not name the archive: " << applied.output;
  EXPECT_TRUE(ReadWholeFile(archive) == before) << "the archive was changed";
  EXPECT_FALSE(FileExists(archive + ".bak"));
}

}  // namespace
}  // namespace driver
