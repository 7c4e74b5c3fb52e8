// Runners made by the build's own `pbo.exe make-patch` from the build's runner template,
// used as a person uses them under Wine: the project's title, credit and link on screen,
// both targets patched in the project's order, and `pbo.exe apply` giving the same result
// without the windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "made_project.hpp"
#include "made_run.hpp"
#include "resource_ids.h"
#include "runner_driver.hpp"
#include "test_settings.hpp"
#include "tool_run.hpp"
#include "unix_signing.hpp"

namespace driver {
namespace {

// Every test works in a fresh folder: the project, the targets' sources and their archives
// in "addons", and the runner made from the project.
class MadeRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have a "/" in their names.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    work_ = std::string(kWorkRoot) + "\\" + name;
    RemoveTree(work_);
    RemoveRunnerLeftovers();

    run_ = MadeRun(work_, ProjectToMake());
    ASSERT_TRUE(Project().WriteTo(work_ + "\\project", kBannerFile));
    ASSERT_NO_FATAL_FAILURE(run_.PackOriginals());

    const ToolRun made =
        Tool("make-patch " + Quote(work_ + "\\project\\project.toml") + " -o " + Quote(Made()) +
             " --template " + Quote(ProgramFolder() + "runner.exe"));
    ASSERT_EQ(made.exitCode, DWORD{0}) << made.output;
    ASSERT_TRUE(FileExists(Made())) << made.output;
  }

  // The project the test's runner is made from.
  virtual MadeProject ProjectToMake() const { return SampleMadeProject(); }

  const MadeProject& Project() const { return run_.Project(); }
  std::string Made() const { return work_ + "\\made\\TorvikPatch.exe"; }
  std::string Archive(const MadeTarget& target, const std::string& folder = "addons") const {
    return run_.Archive(target, folder);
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

  std::string work_;
  MadeRun run_{"", {}};
  int toolRuns_ = 0;
  int runs_ = 0;

  // The runner patches the targets as a person would; then the build's pbo.exe applies
  // it to copies of the originals: each archive the same, entry by entry, and the tool
  // says whether the runner is signed.
  void RunThenApplyWithTheTool(bool signedRunner);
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
  EXPECT_EQ(text(IDC_INFO_CREDIT), Project().credit);
  EXPECT_EQ(text(IDC_INFO_LINK), Project().link);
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
  ASSERT_NO_FATAL_FAILURE(run_.RunWholePatch(runner));
  ASSERT_NO_FATAL_FAILURE(run_.ExpectPatchedAndKept(runner.StatusLog()));
  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

TEST_F(MadeRunnerTest, ToolApplyGivesTheMadeRunnersResult) {
  RunThenApplyWithTheTool(false);
}

// The README's step 3: the runner signed after it was made. It still runs, and the tool
// reads its payload past the signature, saying it is there and nothing more.
class SignedMadeRunnerTest : public MadeRunnerTest {
 protected:
  void SetUp() override {
    MadeRunnerTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string unsignedRunner = work_ + "\\made\\Unsigned.exe";
    ASSERT_TRUE(MoveFileA(Made().c_str(), unsignedRunner.c_str()));
    const std::string failed = SignRunner(unsignedRunner, Made(), work_ + "\\keys");
    ASSERT_EQ(failed, "");
    const auto signedBytes = ReadWholeFile(Made());
    ASSERT_TRUE(signedBytes.has_value());
    EXPECT_GT(signedBytes->size(), ReadWholeFile(unsignedRunner).value_or("").size());
  }
};

TEST_F(SignedMadeRunnerTest, SignedMadeRunnerRunsAndToolApplyGivesItsResult) {
  RunThenApplyWithTheTool(true);
}

// Texts show as the modder wrote them: "A & B" is not "A _B".
class AmpersandCreditTest : public MadeRunnerTest {
 protected:
  MadeProject ProjectToMake() const override {
    MadeProject project = SampleMadeProject();
    project.credit = "A & B";
    return project;
  }
};

TEST_F(AmpersandCreditTest, CreditLineShowsItsAmpersandAsWritten) {
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Made();
  runner.Press(IDC_INFORMATION);
  HWND info = runner.WaitForDialog("Information");
  ASSERT_NE(info, nullptr) << "the information window did not open";
  HWND credit = GetDlgItem(info, IDC_INFO_CREDIT);
  char text[256] = {};
  GetWindowTextA(credit, text, sizeof(text));
  EXPECT_STREQ(text, "A & B");
  const LONG style = GetWindowLongA(credit, GWL_STYLE);
  EXPECT_EQ(style & SS_NOPREFIX, SS_NOPREFIX) << std::hex << style;
  EXPECT_TRUE(TakeScreenshot(std::string(kShotFolder) + "/information-window-ampersand.png"));
  PostMessageA(GetDlgItem(info, IDC_INFO_OK), BM_CLICK, 0, 0);
  const ULONGLONG end = GetTickCount64() + 10000;
  while (IsWindow(info) && GetTickCount64() < end) Sleep(20);
  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

void MadeRunnerTest::RunThenApplyWithTheTool(bool signedRunner) {
  {
    RunnerProcess runner(Options());
    ASSERT_TRUE(runner.Started()) << Made();
    ASSERT_NO_FATAL_FAILURE(run_.RunWholePatch(runner));
    const auto code = runner.CloseAndWait();
    ASSERT_TRUE(code.has_value());
  }
  ASSERT_NO_FATAL_FAILURE(run_.CopyOriginals("copyA"));
  ASSERT_NO_FATAL_FAILURE(run_.CopyOriginals("copyB"));
  const MadeTarget& torvik = Project().targets[0];
  const MadeTarget& brenna = Project().targets[1];
  const ToolRun applied = Tool("apply " + Quote(Made()) + " " + Quote(Archive(torvik, "copyA")) +
                               " " + Quote(Archive(brenna, "copyB")));
  ASSERT_EQ(applied.exitCode, DWORD{0}) << applied.output;
  EXPECT_EQ(applied.output.find(Made() + ": signature: present, not verified") != std::string::npos,
            signedRunner)
      << applied.output;

  const std::pair<const MadeTarget*, const char*> runs[] = {{&torvik, "copyA"}, {&brenna, "copyB"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& [target, folder] = runs[i];
    SCOPED_TRACE(target->archive);
    const FileTree byRunner = run_.ArchiveContent(Archive(*target), target->Base());
    const FileTree byTool = run_.ArchiveContent(Archive(*target, folder), target->Base());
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
    EXPECT_TRUE(ReadWholeFile(Archive(*target, folder) + ".bak") == run_.Originals()[i])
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

// A patch file and the archive disagreeing on file against folder: the patch's file where
// the archive has a folder, or the patch's folder where the archive has a file. The shell's
// copy reports success for both and leaves a tree without the file or with other bytes
// under the archive's name; the run must call it the failed copy it is and pack nothing.
struct KindClash {
  const char* name;
  const char* payloadPath;  // over the sample addon, which has a folder "data" and a file
                            // "config.cpp"
};

class MadeRunnerRefusesAFileAgainstAFolder : public MadeRunnerTest,
                                             public ::testing::WithParamInterface<KindClash> {
 protected:
  MadeProject ProjectToMake() const override {
    MadeProject project = SampleMadeProject();
    project.targets.resize(1);
    MadeTarget& torvik = project.targets[0];
    torvik.payload = {{"stringtable.csv", "LANGUAGE,English\r\nSTR_TORVIK_R1,patched\r\n"},
                      {GetParam().payloadPath, "laid where the archive has the other kind"}};
    return project;
  }
};

TEST_P(MadeRunnerRefusesAFileAgainstAFolder, WithTheFailedCopysCode) {
  const MadeTarget& torvik = Project().targets[0];
  ASSERT_EQ(torvik.original.count(GetParam().payloadPath), 0u);
  RunnerProcess runner(Options());
  ASSERT_TRUE(runner.Started()) << Made();
  runner.Press(IDC_APPLY);
  ASSERT_TRUE(runner.ChooseFile(Archive(torvik)));
  const auto box = runner.WaitForBox(60000);
  ASSERT_TRUE(box.has_value()) << "no box came up";
  EXPECT_EQ(box->caption, "Error");
  EXPECT_EQ(box->text,
            "Error occured during patching. Errorcode=3\r\nFile not patched: " + torvik.archive);
  runner.Dismiss(*box);
  const auto summary = runner.WaitForBox(60000);
  ASSERT_TRUE(summary.has_value()) << "no box at the end of the run";
  EXPECT_EQ(summary->caption, "Patch not complete");
  EXPECT_EQ(summary->text,
            "Not every archive was patched:\r\n" + torvik.archive + ": failed (error code 3)");
  runner.Dismiss(*summary);
  ASSERT_TRUE(runner.WaitForStatus("Status: Done"));

  EXPECT_EQ(runner.StatusLog(),
            (std::vector<std::string>{
                "Status: Extracting resources", "Status: Unpacking " + torvik.archive,
                "Status: Copying files", "Status: Deleting temporary files", "Status: Done"}));
  EXPECT_TRUE(ReadWholeFile(Archive(torvik)) == run_.Originals()[0]) << "the archive changed";
  EXPECT_FALSE(FileExists(Archive(torvik) + ".bak"));
  EXPECT_FALSE(FolderExists(TempFolder() + "extract"));
  EXPECT_FALSE(FolderExists(TempFolder() + "unpack"));
  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MadeRunnerRefusesAFileAgainstAFolder,
                         ::testing::Values(KindClash{"FileOverFolder", "data"},
                                           KindClash{"FolderOverFile", "config.cpp\\x.txt"}),
                         [](const ::testing::TestParamInfo<KindClash>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace driver
