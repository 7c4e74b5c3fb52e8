// patchgen.exe driven as a modder uses it, under Wine: a project filled in, saved and
// reopened unchanged; its runner built byte for byte as `pbo.exe make-patch` builds it from
// the saved project; a bad field shown at the field, in the tool's words; unsaved changes
// asked about before the window closes; and a project typed in from nothing built into a
// runner that a player then runs through a whole patch.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "generator_driver.hpp"
#include "generator_fixture.hpp"
#include "generator_ids.h"
#include "made_project.hpp"
#include "made_run.hpp"
#include "maker/project.hpp"
#include "runner_driver.hpp"
#include "test_settings.hpp"
#include "tool_run.hpp"

namespace generator_test {
namespace {

using driver::Wide;

TEST_F(GeneratorTest, SavedProjectReopensWithTheSameFields) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  EXPECT_TRUE(generator.Picture("patchgen-empty"));
  FillInSample(generator);
  EXPECT_EQ(generator.Caption(), L"Untitled* - Patch generator");

  generator.Command(IDM_SAVE_AS);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("made.toml"))));
  driver::WaitFor([&] { return generator.Caption() == L"made.toml - Patch generator"; }, 10000);
  EXPECT_EQ(generator.Caption(), L"made.toml - Patch generator");
  // Written by the one project writer: the file is exactly its text of the fields.
  EXPECT_EQ(driver::ReadWholeFile(Project("made.toml")).value_or(""),
            pbo::maker::WriteProject(SampleProject()));

  generator.Command(IDM_NEW);
  driver::WaitFor([&] { return generator.TargetCount() == 0; }, 10000);
  EXPECT_EQ(generator.Text(IDC_TITLE), L"");
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("made.toml"))));
  ASSERT_TRUE(WaitForCount(generator, 2));
  EXPECT_EQ(generator.Text(IDC_TITLE), L"Patch f\u00FCr Torvik");
  EXPECT_EQ(generator.Text(IDC_DESCRIPTION), L"description.txt");
  EXPECT_EQ(generator.Text(IDC_BANNER), L"banner.bmp");
  EXPECT_EQ(generator.Text(IDC_ICON_FILE), L"");
  EXPECT_EQ(generator.Text(IDC_LINK), Wide(sample_.link));
  EXPECT_EQ(generator.Text(IDC_CREDIT), Wide(sample_.credit));
  for (int index = 0; index < 2; ++index) {
    const driver::MadeTarget& target = sample_.targets[static_cast<std::size_t>(index)];
    generator.SelectTarget(index);
    EXPECT_EQ(generator.Text(IDC_TARGET_ARCHIVE), Wide(target.archive));
    EXPECT_EQ(generator.Text(IDC_TARGET_FILES), Wide("patch/" + target.Base()));
  }
  EXPECT_EQ(generator.Caption(), L"made.toml - Patch generator");
  DWORD code = 1;
  generator.PostClose();
  ASSERT_TRUE(generator.WaitForExit(20000, code)) << "no question when nothing changed";
  EXPECT_EQ(code, 0u);
}

TEST_F(GeneratorTest, BuiltRunnerIsTheToolsByteForByte) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  EXPECT_FALSE(generator.Enabled(IDC_TRY));
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("project.toml"))));
  ASSERT_TRUE(WaitForCount(generator, 2));
  // The banner at the size the runner shows it.
  EXPECT_TRUE(generator.ShowsPicture(IDC_BANNER_PICTURE));
  EXPECT_TRUE(generator.Visible(IDC_BANNER_PICTURE));
  const SIZE banner = generator.ClientSize(IDC_BANNER_PICTURE);
  EXPECT_EQ(banner.cx, 353);
  EXPECT_EQ(banner.cy, 129);
  generator.Command(IDC_BUILD);
  const std::string built = work_ + "\\window.exe";
  ASSERT_TRUE(generator.ChooseFile(Wide(built)));
  ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"Built "))
      << driver::Utf8(generator.Text(IDC_SUMMARY));
  EXPECT_TRUE(generator.Enabled(IDC_TRY));
  // The build's reading is over: the bar is gone and the window takes input again.
  EXPECT_FALSE(generator.Visible(IDC_PROGRESS));
  EXPECT_TRUE(generator.WindowEnabled());
  EXPECT_TRUE(generator.Picture("patchgen-built"));

  // Try it: the runner just built comes up as a program of its own, with the project's
  // title, and closes as a player closes it.
  generator.Command(IDC_TRY);
  const HWND tried = WaitForProgramWindow(Wide(sample_.title));
  ASSERT_NE(tried, nullptr) << "Try it did not start the runner";
  DWORD triedProcess = 0;
  GetWindowThreadProcessId(tried, &triedProcess);
  EXPECT_NE(triedProcess, generator.ProcessId());
  PostMessageW(tried, WM_CLOSE, 0, 0);
  driver::WaitFor([&] { return !IsWindow(tried); }, 10000);
  EXPECT_FALSE(IsWindow(tried)) << "the tried runner did not close";

  // The same file name in a folder of its own: the runner's version details record it.
  ASSERT_TRUE(CreateDirectoryA((work_ + "\\tool").c_str(), nullptr));
  const std::string made = work_ + "\\tool\\window.exe";
  const driver::ToolRun run =
      driver::RunTool(Quote(driver::ProgramFolder() + "pbo.exe") + " make-patch " +
                          Quote(Project("project.toml")) + " -o " + Quote(made),
                      work_ + "\\tool.log");
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  const std::string fromWindow = driver::ReadWholeFile(built).value_or("");
  ASSERT_FALSE(fromWindow.empty());
  EXPECT_TRUE(fromWindow == driver::ReadWholeFile(made).value_or(""))
      << "the window's runner differs from the tool's";
}

TEST_F(GeneratorTest, BadFieldsAreShownAtTheirFieldsInTheToolsWords) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("project.toml"))));
  ASSERT_TRUE(WaitForCount(generator, 2));
  // A banner that is no bitmap, a title outside the code page, a target's folder missing.
  generator.Type(IDC_BANNER, L"description.txt");
  EXPECT_FALSE(generator.ShowsPicture(IDC_BANNER_PICTURE)) << "a file not a banner is not shown";
  // Nor are the previous banner's pixels: a picture static without a picture paints nothing.
  EXPECT_FALSE(generator.Visible(IDC_BANNER_PICTURE));
  generator.Type(IDC_TITLE, L"\u041F\u0430\u0442\u0447");
  generator.SelectTarget(1);
  generator.Type(IDC_TARGET_FILES, L"patch/Nowhere");
  generator.Command(IDM_SAVE);
  generator.Command(IDC_BUILD);
  ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"3 problems"))
      << driver::Utf8(generator.Text(IDC_SUMMARY));
  EXPECT_TRUE(generator.Picture("patchgen-problems"));

  // The tool's lines for the saved project: "pbo: <project>: <field>: <message>".
  const driver::ToolRun run = MakePatch("project.toml");
  ASSERT_EQ(run.exitCode, 1u) << run.output;
  const auto toolSays = [&](const std::string& field) {
    return ToolSays(run, "project.toml", field);
  };
  ASSERT_FALSE(toolSays("banner").empty()) << run.output;
  EXPECT_EQ(generator.Text(IDC_BANNER_PROBLEM), Wide(toolSays("banner")));
  // The title's message quotes the title, which the tool's terminal text may not show as
  // typed: its ASCII tail is compared.
  const std::string titleTail =
      "is not in the Windows-1252 code page the patch runner shows its texts in";
  EXPECT_NE(toolSays("title").find(titleTail), std::string::npos) << run.output;
  const std::wstring titleProblem = generator.Text(IDC_TITLE_PROBLEM);
  EXPECT_EQ(titleProblem.rfind(L"\"\u041F\u0430\u0442\u0447\": the character \"\u041F\" ", 0), 0u)
      << driver::Utf8(titleProblem);
  EXPECT_NE(titleProblem.find(Wide(titleTail)), std::wstring::npos);
  EXPECT_EQ(generator.Text(IDC_TARGETS_PROBLEM),
            Wide("target 2: files: " + toolSays("target 2: files")));
  EXPECT_TRUE(generator.Text(IDC_LINK_PROBLEM).empty());
  EXPECT_FALSE(driver::FileExists(work_ + "\\never.exe"));

  // A field fixed loses its problem at once; the others keep theirs until the next build.
  generator.Type(IDC_TITLE, L"Patch");
  EXPECT_EQ(generator.Text(IDC_TITLE_PROBLEM), L"");
  EXPECT_FALSE(generator.Text(IDC_BANNER_PROBLEM).empty());
  EXPECT_FALSE(generator.Enabled(IDC_TRY));
}

TEST_F(GeneratorTest, ABuildTakesNoCommandWhileItReadsALargePatch) {
  // 48 MB more in the first target's folder: reading it takes long enough for the
  // commands posted behind "Build patch..." to arrive while the build's thread reads.
  const std::string large = Project("patch\\" + sample_.targets[0].Base() + "\\large.bin");
  ASSERT_TRUE(driver::WriteWholeFile(large, std::string(48u << 20, 'x')));
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("project.toml"))));
  ASSERT_TRUE(WaitForCount(generator, 2));

  generator.Command(IDC_BUILD);
  generator.Command(IDM_NEW);
  generator.PostClose();
  // What a person sees meanwhile: printed, not asserted (how many positions one sees
  // depends on the machine's speed).
  std::vector<int> seen;
  for (int i = 0; i < 3000 && !generator.OtherDialogShown(); ++i) {
    if (generator.Visible(IDC_PROGRESS) &&
        (seen.empty() || seen.back() != generator.ProgressPosition()))
      seen.push_back(generator.ProgressPosition());
    Sleep(5);
  }
  std::string positions;
  for (const int position : seen) positions += " " + std::to_string(position);
  std::printf("bar positions seen while the project was checked:%s\n", positions.c_str());
  const std::string built = work_ + "\\large.exe";
  ASSERT_TRUE(generator.ChooseFile(Wide(built)));
  ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"Built "))
      << driver::Utf8(generator.Text(IDC_SUMMARY));
  // Neither New nor Close was taken while it read: the project is still there, the
  // window still open.
  EXPECT_EQ(generator.Text(IDC_TITLE), Wide(sample_.title));
  EXPECT_EQ(generator.TargetCount(), 2);
  EXPECT_TRUE(generator.WindowEnabled());
  EXPECT_FALSE(generator.Visible(IDC_PROGRESS));
  EXPECT_GT(driver::ReadWholeFile(built).value_or("").size(), std::size_t{48u << 20});
  DWORD code = 1;
  generator.PostClose();
  ASSERT_TRUE(generator.WaitForExit(20000, code));
  EXPECT_EQ(code, 0u);
}

TEST_F(GeneratorTest, ABrokenProjectIsRefusedInTheToolsWordsAndTheFieldsKept) {
  // A project edited by hand for a pipeline, its title key misspelt.
  ASSERT_TRUE(driver::WriteWholeFile(Project("broken.toml"), "titel = \"Torvik\"\n"));
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Type(IDC_TITLE, L"Kept");
  generator.Command(IDM_OPEN);
  std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  generator.Answer(*box, IDNO);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("broken.toml"))));
  box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value()) << "a broken project must be refused aloud";

  const driver::ToolRun run = MakePatch("broken.toml");
  ASSERT_EQ(run.exitCode, 1u) << run.output;
  const std::string message = ToolSays(run, "broken.toml", "titel");
  ASSERT_FALSE(message.empty()) << run.output;
  const std::string line = "titel: " + message;
  EXPECT_NE(box->text.find(Wide(line)), std::wstring::npos)
      << driver::Utf8(box->text) << "\nthe tool says: " << line;
  generator.Answer(*box, IDOK);
  // Nothing of what was typed is lost: the fields and the caption are as they were.
  EXPECT_EQ(generator.Text(IDC_TITLE), L"Kept");
  EXPECT_EQ(generator.Caption(), L"Untitled* - Patch generator");
}

TEST_F(GeneratorTest, ChosenFilesAndFoldersAreNamedRelativeToTheProject) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "project.toml"));
  generator.Type(IDC_DESCRIPTION, L"");
  generator.Type(IDC_BANNER, L"");
  EXPECT_FALSE(generator.Visible(IDC_BANNER_PICTURE));

  generator.Command(IDC_DESCRIPTION_BROWSE);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("description.txt"))));
  EXPECT_TRUE(generator.WaitForText(IDC_DESCRIPTION, L"description.txt", 10000))
      << driver::Utf8(generator.Text(IDC_DESCRIPTION));
  generator.Command(IDC_BANNER_BROWSE);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("banner.bmp"))));
  EXPECT_TRUE(generator.WaitForText(IDC_BANNER, L"banner.bmp", 10000));
  EXPECT_EQ(generator.Text(IDC_BANNER), L"banner.bmp");
  EXPECT_TRUE(generator.Visible(IDC_BANNER_PICTURE)) << "a chosen banner is shown";

  // A new target takes its archive's name from the folder chosen for it. The chooser
  // opens at the folder the target names (Wine's takes no typed path, so the test
  // confirms where it opened).
  generator.Command(IDC_TARGET_ADD);
  ASSERT_TRUE(WaitForCount(generator, 3));
  const std::string base = sample_.targets[1].Base();
  generator.Type(IDC_TARGET_FILES, Wide("patch\\" + base));
  generator.Command(IDC_TARGET_BROWSE);
  ASSERT_TRUE(generator.ConfirmFolder());
  EXPECT_TRUE(generator.WaitForText(IDC_TARGET_FILES, L"patch/", 10000))
      << driver::Utf8(generator.Text(IDC_TARGET_FILES));
  EXPECT_EQ(generator.Text(IDC_TARGET_FILES), Wide("patch/" + base));
  EXPECT_EQ(generator.Text(IDC_TARGET_ARCHIVE), Wide(sample_.targets[1].archive));
}

TEST_F(GeneratorTest, TargetListOrderIsTheSavedOrder) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Type(IDC_TITLE, L"Order");
  for (const wchar_t* name : {L"A", L"B", L"C"}) {
    const int before = generator.TargetCount();
    generator.Command(IDC_TARGET_ADD);
    ASSERT_TRUE(WaitForCount(generator, before + 1));
    generator.Type(IDC_TARGET_ARCHIVE, std::wstring(name) + L".pbo");
    generator.Type(IDC_TARGET_FILES, std::wstring(L"patch/") + name);
  }
  EXPECT_FALSE(generator.Enabled(IDC_TARGET_DOWN)) << "the last target cannot move down";
  // C up, then removed; B up over A: B before A is the patching order saved.
  generator.Command(IDC_TARGET_UP);
  driver::WaitFor([&] { return generator.TargetLine(1).starts_with(L"C.pbo"); }, 10000);
  EXPECT_EQ(generator.TargetLine(1), L"C.pbo  <-  patch/C");
  EXPECT_EQ(generator.Text(IDC_TARGET_ARCHIVE), L"C.pbo");
  generator.Command(IDC_TARGET_REMOVE);
  ASSERT_TRUE(WaitForCount(generator, 2));
  EXPECT_EQ(generator.Text(IDC_TARGET_ARCHIVE), L"B.pbo") << "the next target is selected";
  generator.Command(IDC_TARGET_UP);
  driver::WaitFor([&] { return generator.TargetLine(0).starts_with(L"B.pbo"); }, 10000);
  EXPECT_FALSE(generator.Enabled(IDC_TARGET_UP)) << "the first target cannot move up";

  generator.Command(IDM_SAVE);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("order.toml"))));
  driver::WaitFor([&] { return driver::FileExists(Project("order.toml")); }, 10000);
  pbo::maker::PatchProject expected;
  expected.title = "Order";
  expected.targets = {{"B.pbo", "patch/B", {}, {}, {}}, {"A.pbo", "patch/A", {}, {}, {}}};
  EXPECT_EQ(driver::ReadWholeFile(Project("order.toml")).value_or(""),
            pbo::maker::WriteProject(expected));
}

TEST_F(GeneratorTest, ClosingWithUnsavedChangesAsks) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Type(IDC_TITLE, L"Changed");

  generator.PostClose();
  std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, L"Save the changes to Untitled?");
  generator.Answer(*box, IDCANCEL);
  DWORD code = 0;
  EXPECT_FALSE(generator.WaitForExit(500, code)) << "Cancel keeps the window";
  EXPECT_EQ(generator.Text(IDC_TITLE), L"Changed");

  // New asks as well; Don't save drops the changes.
  generator.Command(IDM_NEW);
  box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  generator.Answer(*box, IDNO);
  driver::WaitFor([&] { return generator.Text(IDC_TITLE).empty(); }, 10000);
  EXPECT_EQ(generator.Text(IDC_TITLE), L"");

  // Yes saves first; an untitled project asks where, and the window closes once it is saved.
  generator.Type(IDC_TITLE, L"Changed again");
  generator.PostClose();
  box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  generator.Answer(*box, IDYES);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("closing.toml"))));
  ASSERT_TRUE(generator.WaitForExit(20000, code));
  EXPECT_EQ(code, 0u);
  pbo::maker::PatchProject saved;
  saved.title = "Changed again";
  EXPECT_EQ(driver::ReadWholeFile(Project("closing.toml")).value_or(""),
            pbo::maker::WriteProject(saved));
}

TEST_F(GeneratorTest, WithoutTheRunnerTemplateABuildSaysSoAndWritesNothing) {
  // A patchgen.exe alone in its folder, as when it is copied out of the release.
  const std::string alone = work_ + "\\alone";
  driver::MakeFolders(alone);
  ASSERT_TRUE(CopyFileA((driver::ProgramFolder() + "patchgen.exe").c_str(),
                        (alone + "\\patchgen.exe").c_str(), FALSE));
  const std::string built = work_ + "\\TorvikPatch.exe";
  ASSERT_TRUE(driver::WriteWholeFile(built, "the runner of an earlier build"));
  GeneratorProcess generator(alone + "\\patchgen.exe");
  ASSERT_TRUE(generator.Started());
  ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "project.toml"));
  generator.Command(IDC_BUILD);
  ASSERT_TRUE(generator.ChooseFile(Wide(built), 20000, true));
  const std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, Wide(alone) +
                           L"\\runner.exe is missing: the runner template must stand "
                           L"beside patchgen.exe (the release ships them together).");
  generator.Answer(*box, IDOK);
  EXPECT_FALSE(generator.Enabled(IDC_TRY));
  // The earlier runner is as it was, and nothing was left beside it.
  EXPECT_EQ(driver::ReadWholeFile(built).value_or(""), "the runner of an earlier build");
  WIN32_FIND_DATAA found{};
  int files = 0;
  const HANDLE search = FindFirstFileA((work_ + "\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  EXPECT_EQ(files, 1) << "only the earlier runner stands in the folder";
}

// The save dialog asks before it replaces a file, and a modder in a hurry says yes: the
// project's own files are still never replaced by the runner, in the tool's words.
TEST_F(GeneratorTest, ABuildNeverWritesOverTheProjectsOwnFiles) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "project.toml"));
  const struct {
    const char* file;
    const wchar_t* said;
  } rows[] = {{"project.toml", L"is the project file, which this run reads"},
              {"banner.bmp", L"is the banner banner.bmp, which this run reads"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string input = Project(row.file);
    const std::optional<std::string> before = driver::ReadWholeFile(input);
    ASSERT_TRUE(before.has_value());
    generator.Command(IDC_BUILD);
    ASSERT_TRUE(generator.ChooseFile(Wide(input), 20000, true));
    const std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text.find(Wide(input) + L": "), 0u) << driver::Utf8(box->text);
    EXPECT_NE(box->text.find(row.said), std::wstring::npos) << driver::Utf8(box->text);
    generator.Answer(*box, IDOK);
    EXPECT_FALSE(generator.Enabled(IDC_TRY));
    EXPECT_EQ(driver::ReadWholeFile(input), before);
  }
}

// What a modder and then a player do: every field typed into an untitled project, the
// project saved where its paths lead when the build asks, the runner built; then the
// runner run over both archives as the tool's runner is (see tests/runner).
TEST_F(GeneratorTest, FilledInProjectBuildsARunnerThatPatchesBothArchives) {
  driver::RemoveRunnerLeftovers();
  driver::MadeRun run(work_, sample_);
  ASSERT_NO_FATAL_FAILURE(run.PackOriginals());

  const std::string built = work_ + "\\TorvikPatch.exe";
  {
    GeneratorProcess generator;
    ASSERT_TRUE(generator.Started());
    ASSERT_NO_FATAL_FAILURE(FillInSample(generator));
    // Untitled: the build first asks where the project goes, then where the runner goes.
    generator.Command(IDC_BUILD);
    ASSERT_TRUE(generator.ChooseFile(Wide(Project("made.toml"))))
        << "no save dialog for the project";
    ASSERT_TRUE(generator.ChooseFile(Wide(built))) << "no save dialog for the runner";
    std::size_t files = 0;
    for (const driver::MadeTarget& target : sample_.targets) files += target.payload.size();
    // The runner's name only: its folder is the one just chosen.
    const std::wstring summary = L"Built TorvikPatch.exe: a patch runner for " +
                                 std::to_wstring(sample_.targets.size()) + L" archives, " +
                                 std::to_wstring(files) + L" files (";
    ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, summary))
        << driver::Utf8(generator.Text(IDC_SUMMARY));
    EXPECT_EQ(generator.Caption(), L"made.toml - Patch generator");
    DWORD code = 1;
    generator.PostClose();
    ASSERT_TRUE(generator.WaitForExit(20000, code)) << "the saved project was asked about";
    EXPECT_EQ(code, 0u);
  }

  driver::RunnerOptions options;
  options.program = built;
  options.logPath = work_ + "\\status.log";
  driver::RunnerProcess runner(options);
  ASSERT_TRUE(runner.Started()) << built;
  // Typed as UTF-16, saved as UTF-8, shown by the runner from its 8-bit text.
  EXPECT_EQ(runner.WideCaption(), L"Patch f\u00FCr Torvik");
  ASSERT_NO_FATAL_FAILURE(run.RunWholePatch(runner));
  ASSERT_NO_FATAL_FAILURE(run.ExpectPatchedAndKept(runner.StatusLog()));
  const auto code = runner.CloseAndWait();
  ASSERT_TRUE(code.has_value()) << "the runner did not end after its window was closed";
  EXPECT_EQ(*code, 0u);
}

}  // namespace
}  // namespace generator_test
