// Each bad field of the command-line tool's table that a person can make in the window,
// made there: the sample opened, one field changed as a person changes it, the project
// saved and built. The window shows one problem, under that field, in the very words
// `pbo.exe make-patch` prints for the saved project (the maker library's check, which the
// tool runs); nothing is built.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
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
  const char* says = nullptr;  // when set, the words the line must say after the field
};

// A file whose name the system's code page lacks, made through the wide calls (no ANSI
// call can name it).
bool WriteWideNamed(const std::wstring& folder, const std::wstring& name) {
  for (std::size_t at = folder.find(L'\\', 3);; at = folder.find(L'\\', at + 1)) {
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
  const HANDLE file = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, "hint", 4, &written, nullptr);
  CloseHandle(file);
  return written == 4;
}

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
    // Listed by the system as "??????.sqf", which opens nothing: named as written.
    {"a file name outside the code page", TypingInTarget(0, IDC_TARGET_FILES, L"cyr"),
     "target 1: files", IDC_TARGETS_PROBLEM,
     "cyr/x/\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.sqf: the name is not in the "
     "Windows-1252 code page this system reads names in: rename the file"},
    {"a folder name outside the code page", TypingInTarget(1, IDC_TARGET_FILES, L"cyr2"),
     "target 2: files", IDC_TARGETS_PROBLEM,
     "cyr2/\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82: the name is not in the "
     "Windows-1252 code page this system reads names in: rename the file"},
    {"a picture that is no bitmap", Typing(IDC_BANNER, L"banner.png"), "banner",
     IDC_BANNER_PROBLEM},
    {"an archive without .pbo", TypingInTarget(1, IDC_TARGET_ARCHIVE, L"Brenna"),
     "target 2: archive", IDC_TARGETS_PROBLEM},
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

// The rows whose saved project the build's pbo.exe is also run on: the tool prints the very
// line the maker library gives, so the library's words stand for the tool's in the other
// rows (each a run of pbo.exe under Wine otherwise). A banner's line carries the file's
// name and its measured size, the most the library puts into one line; a name outside
// the code page is found again through the system's wide calls, by the tool as by the
// window.
constexpr const char* kRowsAlsoMadeByTheTool[] = {"a banner of another size",
                                                  "a file name outside the code page"};

TEST_F(GeneratorTest, EachBadFieldOfTheToolsTableIsShownAtItsFieldInTheToolsWords) {
  ASSERT_TRUE(driver::WriteWholeFile(Project("latin1.txt"), "caf\xE9"));
  ASSERT_TRUE(driver::WriteWholeFile(Project("small.bmp"), BitmapFile(300, 100, 24)));
  ASSERT_TRUE(driver::WriteWholeFile(Project("deep.bmp"), BitmapFile(353, 129, 32)));
  ASSERT_TRUE(WriteWideNamed(Wide(Project("cyr\\x")), L"\x043F\x0440\x0438\x0432\x0435\x0442.sqf"));
  ASSERT_TRUE(WriteWideNamed(Wide(Project("cyr2")) + L"\\\x043F\x0440\x0438\x0432\x0435\x0442",
                             L"init.sqf"));
  ASSERT_TRUE(driver::WriteWholeFile(Project("banner.png"), std::string("\x89PNG\r\n\x1A\n", 8)));
  driver::MakeFolders(Project("empty"));

  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  int row = 0;
  std::size_t toolRan = 0;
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
    const std::vector<pbo::maker::ProjectProblem> problems = MakerProblems(name);
    std::string listed;
    for (const pbo::maker::ProjectProblem& problem : problems) {
      listed += "\n" + problem.field + ": " + problem.message;
    }
    ASSERT_TRUE(generator.WaitForText(IDC_SUMMARY, L"1 problem,"))
        << driver::Utf8(generator.Text(IDC_SUMMARY)) << listed;
    ASSERT_EQ(problems.size(), 1u) << listed;
    const std::string says = MakerSays(problems, bad.field);
    ASSERT_FALSE(says.empty()) << problems[0].field << ": " << problems[0].message;
    if (bad.says != nullptr) {
      EXPECT_EQ(says, bad.says);
    }
    if (std::find(std::begin(kRowsAlsoMadeByTheTool), std::end(kRowsAlsoMadeByTheTool),
                  std::string(bad.what)) != std::end(kRowsAlsoMadeByTheTool)) {
      const driver::ToolRun run = MakePatch(name);
      ASSERT_EQ(run.exitCode, 1u) << run.output;
      EXPECT_EQ(ToolSays(run, name, bad.field), says) << run.output;
      ++toolRan;
    }
    // The target list's line names the target, as the tool does; the others stand under
    // the field they name.
    const std::string shown =
        bad.problemLine == IDC_TARGETS_PROBLEM ? std::string(bad.field) + ": " + says : says;
    EXPECT_EQ(generator.Text(bad.problemLine), Wide(shown));
    EXPECT_FALSE(generator.Enabled(IDC_TRY));
  }
  EXPECT_EQ(toolRan, std::size(kRowsAlsoMadeByTheTool)) << "a row of the tool's is missing";
  EXPECT_FALSE(driver::FileExists(work_ + "\\never.exe"));
}

// A project file as a modder's editor leaves it, opened in the window: what the tool takes
// opens with its fields; what it refuses is refused in its very line.
struct HandWritten {
  const char* what;
  std::function<std::string(const std::string& sample)> edit;
  const char* field;  // empty: the window opens it
};

std::function<std::string(const std::string&)> Replacing(std::string from, std::string to) {
  return [from, to](const std::string& sample) {
    std::string text = sample;
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
}

const HandWritten kHandWritten[] = {
    {"a byte-order mark and CR LF line ends",
     [](const std::string& sample) {
       std::string text = "\xEF\xBB\xBF";
       for (const char c : sample) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
       return text;
     },
     ""},
    {"a backslash path", Replacing("files = \"patch/", "files = \"patch\\"), "target 1: files"},
    {"a backslash banner that reads as a backspace",
     Replacing("banner = \"banner.bmp\"", "banner = \".\\banner.bmp\""), "banner"},
};

// The row whose file the build's pbo.exe is also run on.
constexpr char kHandWrittenRowOfTheTool[] = "a backslash path";

TEST_F(GeneratorTest, HandWrittenProjectsOpenOrAreRefusedInTheToolsWords) {
  const std::optional<std::string> sample = driver::ReadWholeFile(Project("project.toml"));
  ASSERT_TRUE(sample.has_value());
  GeneratorProcess generator;
  ASSERT_TRUE(generator.Started());
  int row = 0;
  for (const HandWritten& hand : kHandWritten) {
    SCOPED_TRACE(hand.what);
    const std::string name = "hand" + std::to_string(++row) + ".toml";
    const std::string text = hand.edit(*sample);
    ASSERT_NE(text, *sample) << "the row changes nothing";
    ASSERT_TRUE(driver::WriteWholeFile(Project(name), text));
    const std::vector<pbo::maker::ProjectProblem> problems = MakerProblems(name);
    if (std::string(hand.field).empty()) {
      EXPECT_TRUE(problems.empty()) << problems[0].field << ": " << problems[0].message;
      ASSERT_NO_FATAL_FAILURE(OpenProject(generator, name));
      EXPECT_EQ(generator.Text(IDC_TITLE), Wide(sample_.title));
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    const std::string line = std::string(hand.field) + ": " + MakerSays(problems, hand.field);
    if (std::string(hand.what) == kHandWrittenRowOfTheTool) {
      const driver::ToolRun run = MakePatch(name);
      ASSERT_EQ(run.exitCode, 1u) << run.output;
      EXPECT_EQ(std::string(hand.field) + ": " + ToolSays(run, name, hand.field), line)
          << run.output;
    }
    generator.Command(IDM_OPEN);
    ASSERT_TRUE(generator.ChooseFile(Wide(Project(name))));
    const std::optional<GeneratorProcess::Box> box = generator.WaitForBox();
    ASSERT_TRUE(box.has_value()) << "a refused project must be refused aloud";
    // One line of the box is the tool's line, whole.
    bool shown = false;
    for (std::size_t at = 0; at <= box->text.size();) {
      std::size_t end = box->text.find(L'\n', at);
      if (end == std::wstring::npos) end = box->text.size();
      std::wstring said = box->text.substr(at, end - at);
      if (!said.empty() && said.back() == L'\r') said.pop_back();
      shown = shown || said == Wide(line);
      at = end + 1;
    }
    EXPECT_TRUE(shown) << driver::Utf8(box->text) << "\nthe tool says: " << line;
    generator.Answer(*box, IDOK);
  }
}

}  // namespace
}  // namespace generator_test
