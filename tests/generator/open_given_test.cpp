// patchgen.exe given a project the ways Windows gives one: on its command line (a double
// click on the file, "Open with"), dropped on its window; its choosers starting where the
// project is; an untitled project's Build saying why it asks for a place first; the
// project's version kept through the window; and its controls laid out inside the window,
// apart, at whatever scale the display has.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "generator_driver.hpp"
#include "generator_fixture.hpp"
#include "generator_ids.h"
#include "maker/project.hpp"
#include "runner_driver.hpp"
#include "tool_run.hpp"

namespace generator_test {
namespace {

using driver::Wide;

const std::wstring kProgramSuffix = L" - Patch generator";

std::string Patchgen() {
  return driver::ProgramFolder() + "patchgen.exe";
}

bool WaitForCaption(const GeneratorProcess& generator, const std::wstring& caption) {
  return driver::WaitFor([&] { return generator.Caption() == caption; }, 20000);
}

TEST_F(GeneratorTest, ACommandLineProjectOpensAsFileOpenOpensIt) {
  // A name with spaces, as the shell passes it quoted.
  ASSERT_TRUE(CopyFileA(Project("project.toml").c_str(), Project("my patch.toml").c_str(), FALSE));
  ASSERT_TRUE(driver::WriteWholeFile(Project("broken.toml"), "titel = \"Torvik\"\n"));
  const struct {
    const char* name;
    std::wstring arguments;
    std::string folder;
    const wchar_t* caption;  // nullptr: untitled, the summary says why
  } rows[] = {
      {"quoted, with spaces", Wide(Quote(Project("my patch.toml"))), "", L"my patch.toml"},
      {"relative to the current folder", L"project.toml", work_ + "\\project", L"project.toml"},
      {"missing", Wide(Quote(Project("missing.toml"))), "", nullptr},
      {"not a project", L"broken.toml", work_ + "\\project", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GeneratorProcess generator(Patchgen(), row.arguments, row.folder);
    ASSERT_TRUE(generator.Started());
    if (row.caption != nullptr) {
      ASSERT_TRUE(WaitForCaption(generator, row.caption + kProgramSuffix))
          << driver::Utf8(generator.Caption());
      ASSERT_TRUE(WaitForCount(generator, static_cast<int>(sample_.targets.size())));
      EXPECT_EQ(generator.Text(IDC_TITLE), Wide(sample_.title));
      EXPECT_EQ(generator.Text(IDC_BANNER), L"banner.bmp");
      EXPECT_TRUE(generator.ShowsPicture(IDC_BANNER_PICTURE));
      EXPECT_EQ(generator.Text(IDC_SUMMARY), L"");
      continue;
    }
    EXPECT_EQ(generator.Caption(), L"Untitled" + kProgramSuffix);
    EXPECT_EQ(generator.Text(IDC_TITLE), L"");
    const std::wstring summary = generator.Text(IDC_SUMMARY);
    EXPECT_EQ(summary.rfind(L"Not opened: " + Wide(Project("")), 0), 0u) << driver::Utf8(summary);
    EXPECT_EQ(summary.find(L'\n'), std::wstring::npos) << "one line";
    if (std::string(row.name) == "not a project") {
      const std::string message = ToolSays(MakePatch("broken.toml"), "broken.toml", "titel");
      ASSERT_FALSE(message.empty());
      EXPECT_NE(summary.find(Wide("titel: " + message)), std::wstring::npos)
          << driver::Utf8(summary);
    }
  }
}

TEST_F(GeneratorTest, ADroppedProjectOpensAndAnythingElseIsRefusedAloud) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Type(IDC_TITLE, L"Typed");
  // Neither a folder, nor another file, nor two files change the project.
  const struct {
    const char* name;
    std::vector<std::wstring> paths;
    std::wstring said;
  } refused[] = {
      {"a folder", {Wide(Project("patch"))}, L" is a folder"},
      {"another file", {Wide(Project("description.txt"))}, L" is not a project file"},
      {"two files",
       {Wide(Project("project.toml")), Wide(Project("description.txt"))},
       L"Not opened: 2 files were dropped"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    generator.Type(IDC_SUMMARY, L"");
    ASSERT_TRUE(generator.DropFiles(row.paths));
    ASSERT_TRUE(driver::WaitFor([&] { return !generator.Text(IDC_SUMMARY).empty(); }, 10000))
        << "the drop was not taken";
    EXPECT_NE(generator.Text(IDC_SUMMARY).find(row.said), std::wstring::npos)
        << driver::Utf8(generator.Text(IDC_SUMMARY));
    EXPECT_FALSE(generator.OtherDialogShown());
    EXPECT_EQ(generator.Text(IDC_TITLE), L"Typed");
    EXPECT_EQ(generator.Caption(), L"Untitled*" + kProgramSuffix);
  }

  // A project file: the question File > Open asks first; Cancel keeps what was typed.
  ASSERT_TRUE(generator.DropFiles({Wide(Project("project.toml"))}));
  std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, L"Save the changes to Untitled?");
  generator.Answer(*box, IDCANCEL);
  EXPECT_EQ(generator.Text(IDC_TITLE), L"Typed");
  ASSERT_TRUE(generator.DropFiles({Wide(Project("project.toml"))}));
  box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  generator.Answer(*box, IDNO);
  ASSERT_TRUE(WaitForCaption(generator, L"project.toml" + kProgramSuffix))
      << driver::Utf8(generator.Caption());
  ASSERT_TRUE(WaitForCount(generator, static_cast<int>(sample_.targets.size())));
  EXPECT_EQ(generator.Text(IDC_TITLE), Wide(sample_.title));
}

TEST_F(GeneratorTest, ChoosersStartWhereTheProjectIs) {
  // Started elsewhere: a bare name typed into the dialog is found only where it starts.
  GeneratorProcess generator(Patchgen(), Wide(Quote(Project("project.toml"))), work_);
  ASSERT_TRUE(generator.Started());
  ASSERT_TRUE(WaitForCaption(generator, L"project.toml" + kProgramSuffix));
  generator.Type(IDC_DESCRIPTION, L"");
  generator.Command(IDC_DESCRIPTION_BROWSE);
  ASSERT_TRUE(generator.ChooseFile(L"description.txt")) << "not started at the project's folder";
  EXPECT_TRUE(generator.WaitForText(IDC_DESCRIPTION, L"description.txt", 10000));
  generator.PostClose();
  std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
  ASSERT_TRUE(box.has_value());
  generator.Answer(*box, IDNO);

  // Untitled: Open starts at the current folder.
  GeneratorProcess untitled(Patchgen(), L"", work_ + "\\project");
  ASSERT_TRUE(untitled.Started());
  untitled.Command(IDM_OPEN);
  ASSERT_TRUE(untitled.ChooseFile(L"project.toml")) << "not started at the current folder";
  EXPECT_TRUE(WaitForCaption(untitled, L"project.toml" + kProgramSuffix));
}

TEST_F(GeneratorTest, AnUntitledBuildSaysWhyItAsksForAPlaceFirst) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  generator.Type(IDC_TITLE, L"Unsaved");
  generator.Command(IDC_BUILD);
  // Said while the dialog is up, in its title and in the summary line.
  EXPECT_EQ(generator.OtherDialogCaption(), L"Save the project before it is built");
  const std::wstring why =
      L"Save the project first: its paths are relative to its file, and the build reads "
      L"them from there.";
  EXPECT_EQ(generator.Text(IDC_SUMMARY), why);
  generator.CancelOtherDialog();
  EXPECT_EQ(generator.Text(IDC_SUMMARY), why);
  EXPECT_FALSE(generator.Enabled(IDC_TRY));
  EXPECT_EQ(generator.Caption(), L"Untitled*" + kProgramSuffix);
}

TEST_F(GeneratorTest, AProjectsVersionIsKeptAndItsProblemShownAtItsField) {
  pbo::maker::PatchProject project = SampleProject();
  project.version = "1.04";
  ASSERT_TRUE(driver::WriteWholeFile(Project("versioned.toml"), pbo::maker::WriteProject(project)));
  GeneratorProcess generator(Patchgen(), Wide(Quote(Project("versioned.toml"))), "");
  ASSERT_TRUE(generator.Started());
  ASSERT_TRUE(WaitForCaption(generator, L"versioned.toml" + kProgramSuffix));
  EXPECT_EQ(generator.Text(IDC_VERSION), L"1.04");

  // Another field changed and saved: the version is still in the file.
  generator.Type(IDC_CREDIT, L"Changed");
  generator.Command(IDM_SAVE);
  ASSERT_TRUE(WaitForCaption(generator, L"versioned.toml" + kProgramSuffix));
  project.credit = "Changed";
  EXPECT_EQ(driver::ReadWholeFile(Project("versioned.toml")).value_or(""),
            pbo::maker::WriteProject(project));

  // A bad version, saved and built: the tool's words under the field.
  generator.Type(IDC_VERSION, L"1.2.3.4.5");
  generator.Command(IDM_SAVE);
  generator.Command(IDC_BUILD);
  ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"1 problem"))
      << driver::Utf8(generator.Text(IDC_SUMMARY));
  const std::string said = ToolSays(MakePatch("versioned.toml"), "versioned.toml", "version");
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(generator.Text(IDC_VERSION_PROBLEM), Wide(said));
  generator.Type(IDC_VERSION, L"");
  EXPECT_EQ(generator.Text(IDC_VERSION_PROBLEM), L"") << "a field edited loses its problem";
}

// Every visible control inside the window's client area and none over another, empty and
// with the sample's banner shown: run at a display scale of 144 DPI too (a prefix whose
// HKCU\Control Panel\Desktop LogPixels is 144).
TEST_F(GeneratorTest, ControlsStayInsideTheWindowAndApart) {
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  const auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    RECT client{};
    GetClientRect(generator.Window(), &client);
    struct Control {
      int id;
      RECT area;
    };
    std::vector<Control> controls;
    for (HWND child = GetWindow(generator.Window(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child)) continue;
      RECT area{};
      GetWindowRect(child, &area);
      MapWindowPoints(nullptr, generator.Window(), reinterpret_cast<POINT*>(&area), 2);
      controls.push_back({GetDlgCtrlID(child), area});
    }
    ASSERT_GT(controls.size(), 30u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const RECT& a = controls[i].area;
      EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom)
          << "control " << controls[i].id << " leaves the window";
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        RECT both{};
        EXPECT_FALSE(IntersectRect(&both, &a, &controls[j].area))
            << "controls " << controls[i].id << " and " << controls[j].id << " overlap";
      }
    }
  };
  // The build's bar only while a build reads: an empty bar at the start says nothing.
  EXPECT_FALSE(generator.Visible(IDC_PROGRESS));
  check("empty");
  generator.Command(IDM_OPEN);
  ASSERT_TRUE(generator.ChooseFile(Wide(Project("project.toml"))));
  ASSERT_TRUE(WaitForCount(generator, static_cast<int>(sample_.targets.size())));
  ASSERT_TRUE(generator.Visible(IDC_BANNER_PICTURE));
  check("the sample's banner shown");
}

}  // namespace
}  // namespace generator_test
