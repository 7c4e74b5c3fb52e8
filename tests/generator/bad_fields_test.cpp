// Each bad field of the command-line tool's table that a person can make in the window,
// made there: the sample opened, one field changed as a person changes it, the project
// saved and built. The window shows one problem, under that field, in the very words
// `pbo.exe make-patch` prints for the saved project (the maker library's check, which the
// tool runs); nothing is built.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive_tools.hpp"
#include "generator_fixture.hpp"
#include "generator_ids.h"
#include "runner_driver.hpp"

namespace generator_test {
namespace {

using driver::Wide;

struct BadField {
  const char* what;
  std::function<void(GeneratorProcess&)> change;
  const char* field;  // as the tool names it
  int problemLine;
};

void Put(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// A .bmp file of `width` x `height` pixels at `bitsPerPixel`, all black.
std::string BitmapFile(int width, int height, int bitsPerPixel) {
  const auto stride = static_cast<std::uint32_t>(((width * bitsPerPixel + 31) / 32) * 4);
  const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
  std::string bytes(54 + pixels, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  Put(bytes, 10, 54, 4);
  Put(bytes, 14, 40, 4);
  Put(bytes, 18, static_cast<std::uint32_t>(width), 4);
  Put(bytes, 22, static_cast<std::uint32_t>(height), 4);
  Put(bytes, 26, 1, 2);
  Put(bytes, 28, static_cast<std::uint32_t>(bitsPerPixel), 2);
  Put(bytes, 34, pixels, 4);
  return bytes;
}

std::function<void(GeneratorProcess&)> Typing(int edit, const wchar_t* text) {
  return [edit, text](GeneratorProcess& generator) { generator.Type(edit, text); };
}

std::function<void(GeneratorProcess&)> TypingInTarget(int index, int edit, const wchar_t* text) {
  return [index, edit, text](GeneratorProcess& generator) {
    generator.SelectTarget(index);
    generator.Type(edit, text);
  };
}

const BadField kBadFields[] = {
    {"no title", Typing(IDC_TITLE, L""), "title", IDC_TITLE_PROBLEM},
    {"no credit", Typing(IDC_CREDIT, L""), "credit", IDC_CREDIT_PROBLEM},
    {"a link that runs a program", Typing(IDC_LINK, L"file:///C:/Windows/system32/cmd.exe"), "link",
     IDC_LINK_PROBLEM},
    {"a missing description", Typing(IDC_DESCRIPTION, L"nothing.txt"), "description",
     IDC_DESCRIPTION_PROBLEM},
    {"a description that is not UTF-8", Typing(IDC_DESCRIPTION, L"latin1.txt"), "description",
     IDC_DESCRIPTION_PROBLEM},
    {"a banner of another size", Typing(IDC_BANNER, L"small.bmp"), "banner", IDC_BANNER_PROBLEM},
    {"a banner of another depth", Typing(IDC_BANNER, L"deep.bmp"), "banner", IDC_BANNER_PROBLEM},
    {"a banner that is no bitmap", Typing(IDC_BANNER, L"description.txt"), "banner",
     IDC_BANNER_PROBLEM},
    {"an icon that is no icon", Typing(IDC_ICON_FILE, L"description.txt"), "icon",
     IDC_ICON_FILE_PROBLEM},
    {"no target",
     [](GeneratorProcess& generator) {
       for (int count = generator.TargetCount(); count > 0; --count) {
         generator.SelectTarget(0);
         generator.Command(IDC_TARGET_REMOVE);
         driver::WaitFor([&] { return generator.TargetCount() == count - 1; }, 10000);
       }
     },
     "target", IDC_TARGETS_PROBLEM},
    {"a target with a folder", TypingInTarget(0, IDC_TARGET_ARCHIVE, L"Addons/Torvik.pbo"),
     "target 1: archive", IDC_TARGETS_PROBLEM},
    {"a target that is no archive", TypingInTarget(1, IDC_TARGET_ARCHIVE, L"Brenna.zip"),
     "target 2: archive", IDC_TARGETS_PROBLEM},
    {"a target named after a device", TypingInTarget(1, IDC_TARGET_ARCHIVE, L"CON.pbo"),
     "target 2: archive", IDC_TARGETS_PROBLEM},
    {"a target named twice", TypingInTarget(1, IDC_TARGET_ARCHIVE, L"torvik.PBO"),
     "target 2: archive", IDC_TARGETS_PROBLEM},
    {"a target without files", TypingInTarget(1, IDC_TARGET_FILES, L""), "target 2: files",
     IDC_TARGETS_PROBLEM},
    {"a missing files folder", TypingInTarget(1, IDC_TARGET_FILES, L"patch/Nowhere"),
     "target 2: files", IDC_TARGETS_PROBLEM},
    {"an empty files folder", TypingInTarget(1, IDC_TARGET_FILES, L"empty"), "target 2: files",
     IDC_TARGETS_PROBLEM},
    // A target made from two versions: its base and its new version.
    {"a base that is no archive", TypingInTarget(1, IDC_TARGET_FROM, L"description.txt"),
     "target 2: from", IDC_TARGETS_PROBLEM},
    {"a missing base", TypingInTarget(0, IDC_TARGET_FROM, L"v103/Torvik.pbo"), "target 1: from",
     IDC_TARGETS_PROBLEM},
    {"a missing new version", TypingInTarget(1, IDC_TARGET_TO, L"v104/Brenna"), "target 2: to",
     IDC_TARGETS_PROBLEM},
};

// The row whose saved project the build's pbo.exe is also run on: the tool prints the very
// line the maker library gives, so the library's words stand for the tool's in the other
// rows (each a run of pbo.exe under Wine otherwise). A banner's line carries the file's
// name and its measured size, the most the library puts into one line.
constexpr char kRowAlsoMadeByTheTool[] = "a banner of another size";

TEST_F(GeneratorTest, EachBadFieldOfTheToolsTableIsShownAtItsFieldInTheToolsWords) {
  ASSERT_TRUE(driver::WriteWholeFile(Project("latin1.txt"), "caf\xE9"));
  ASSERT_TRUE(driver::WriteWholeFile(Project("small.bmp"), BitmapFile(300, 100, 24)));
  ASSERT_TRUE(driver::WriteWholeFile(Project("deep.bmp"), BitmapFile(353, 129, 32)));
  driver::MakeFolders(Project("empty"));

  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  int row = 0;
  bool toolRan = false;
  for (const BadField& bad : kBadFields) {
    SCOPED_TRACE(bad.what);
    ASSERT_NO_FATAL_FAILURE(OpenProject(generator, "project.toml"));
    bad.change(generator);
    // Saved under a name of its own in the same folder, so the library and the tool read
    // what the window holds, with the same relative paths.
    const std::string name = "row" + std::to_string(++row) + ".toml";
    generator.Command(IDM_SAVE_AS);
    ASSERT_TRUE(generator.ChooseFile(Wide(Project(name))));
    // Built only once saved: a build pressed while the save still runs would read the
    // project before it.
    ASSERT_TRUE(driver::WaitFor(
        [&] { return generator.Caption() == Wide(name) + L" - Patch generator"; }, 60000))
        << driver::Utf8(generator.Caption());
    generator.Command(IDC_BUILD);
    ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"1 problem,"))
        << driver::Utf8(generator.Text(IDC_SUMMARY));

    const std::vector<pbo::maker::ProjectProblem> problems = MakerProblems(name);
    ASSERT_EQ(problems.size(), 1u);
    const std::string says = MakerSays(problems, bad.field);
    ASSERT_FALSE(says.empty()) << problems[0].field << ": " << problems[0].message;
    if (std::string(bad.what) == kRowAlsoMadeByTheTool) {
      const driver::ToolRun run = MakePatch(name);
      ASSERT_EQ(run.exitCode, 1u) << run.output;
      EXPECT_EQ(ToolSays(run, name, bad.field), says) << run.output;
      toolRan = true;
    }
    // The target list's line names the target, as the tool does; the others stand under
    // the field they name.
    const std::string shown =
        bad.problemLine == IDC_TARGETS_PROBLEM ? std::string(bad.field) + ": " + says : says;
    EXPECT_EQ(generator.Text(bad.problemLine), Wide(shown));
    EXPECT_FALSE(generator.Enabled(IDC_TRY));
  }
  EXPECT_TRUE(toolRan) << "no row is " << kRowAlsoMadeByTheTool;
  EXPECT_FALSE(driver::FileExists(work_ + "\\never.exe"));
}

}  // namespace
}  // namespace generator_test
