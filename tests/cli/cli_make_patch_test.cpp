// `pbo make-patch`: every field of a project is checked before anything is written, each
// fault one line naming the field and the file.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "patch_project_fixture.hpp"
#include "runner_template_fixture.hpp"
#include "synthetic_image.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Runs `pbo make-patch` on projects built by PatchProjectFiles and checks the exit code, the error
// text and whether a project.exe appears. The faulty projects are rows of one table: a row alters
// the project in memory, WriteTo lays it out on disk, an optional second step alters what was
// written, and one loop runs the tool over the result. Rows share nothing, since each gets a
// folder of its own. Separate tests cover what a row cannot show: Windows spellings that must
// still work, several faults at once, a folder with too many files, and templates that are missing
// or foreign.
struct BadInput {
  const char* what;
  // Runs before WriteTo, so it can express only what the fixture's fields can hold. Faults in the
  // raw text, or files taken away again, belong in afterWriting.
  std::function<void(PatchProjectFiles&)> change;
  std::function<void(const fs::path& project)> afterWriting;  // may be empty
  // Matched as a substring, so a row may give just the start of a message, as the syntax error and
  // the broken icon do, where the rest is the parser's own wording.
  std::string message;  // expected on standard error after "pbo: project.toml: "
};

// 256 characters below the target's folder: longer than an entry's name may be, with each
// component within the file system's own limit.
std::string LongName() {
  // 200 + 1 + 43 + 4 = 248 characters. The row that uses it puts "Scripts/" in front, 8 more,
  // which makes 256: one past the limit of 255.
  return std::string(200, 'n') + "/" + std::string(43, 'm') + ".txt";
}

// An icon of 64 pictures that all share its one picture of 300 KB: a small file that
// would be copied into more than 16 MB of pictures, twice.
Bytes SharedPictureIcon() {
  const Bytes one = IconFile();  // its directory entry at 6, its picture from 22
  Bytes picture(one.begin() + 22, one.end());
  // Zeros pad the picture to 307,200 bytes. Counted once for each of 64 entries that is 19,660,800
  // bytes, the number the expected message quotes, while the file itself stays near 300 KB.
  picture.resize(300u << 10, 0);
  // The picture starts after the 6-byte header and 64 directory entries of 16 bytes: 6 + 1024 =
  // 1030.
  const std::uint32_t offset = 6 + 16 * 64;
  // Icon header in little-endian 16-bit words: reserved 0, type 1 (icon), count 64. The count must
  // agree with the loop below and with the 64 in the offset.
  Bytes out = {0, 0, 1, 0, 64, 0};
  for (int i = 0; i < 64; ++i) {
    // The first 8 bytes of an entry describe the picture (size, colours, depth) and are taken over
    // unchanged. The last 8, its length and offset, are written afresh because both differ from
    // the original file's.
    out.insert(out.end(), one.begin() + 6, one.begin() + 14);
    for (const std::uint32_t value : {static_cast<std::uint32_t>(picture.size()), offset}) {
      // Lowest byte first, as the icon format stores numbers: the length 307,200 (0x4B000) becomes
      // 00 B0 04 00, the offset 1030 becomes 06 04 00 00.
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    }
  }
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

// Rewrites the project file as written: `from` replaced by `to`, as a modder's editor
// would leave it.
std::function<void(const fs::path&)> Edited(std::string from, std::string to) {
  // Both texts are captured by value: the function is kept in the table and called long after the
  // arguments of Edited are gone.
  return [from, to](const fs::path& d) {
    const Bytes bytes = ReadBytes(d / "project.toml");
    std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(from);
    // Guards against a change of the fixture's layout: without it a row whose text no longer
    // occurs would run on an unedited project. The assertion leaves only this function, so the
    // row's own checks still run afterwards.
    ASSERT_NE(at, std::string::npos) << from << " is not in\n" << text;
    // Only the first occurrence is replaced, so `from` must be long enough to pick out the
    // intended line.
    text.replace(at, from.size(), to);
    WriteBytes(d / "project.toml", BytesOf(text));
  };
}

const BadInput kBadInputs[] = {
    {"no title", [](PatchProjectFiles& p) { p.title.clear(); }, {}, "title: missing"},
    {"a title outside the code page",
     [](PatchProjectFiles& p) { p.title = "Patch \xE2\x98\x83"; },
     {},
     "title: \"Patch \xE2\x98\x83\": the character \"\xE2\x98\x83\" is not in the Windows-1252 "
     "code page"},
    {"a title of another type",
     [](PatchProjectFiles& p) {
       p.title.clear();
       p.extra = "title = 105\n";
     },
     {},
     "title: must be a text in quotes (line 6): write title = \"105\""},
    {"a misspelt key",
     [](PatchProjectFiles& p) { p.extra = "titel = \"x\"\n"; },
     {},
     "titel: unknown key (line 7): did you mean title?"},
    {"a syntax error",
     [](PatchProjectFiles& p) { p.extra = "credit = = \"x\"\n"; },
     {},
     "project: "},
    {"an unclosed quote", [](PatchProjectFiles&) {}, Edited("/torvik/\"\n", "/torvik/\n"),
     "link: the text in double quotes is not closed on its line (line 5): write link = "
     "\"http://www.example.org/torvik/\""},
    // Windows habits: each backslash form, as a modder writes a path.
    {"a backslash path", [](PatchProjectFiles&) {},
     Edited("files = \"patch/Torvik\"", "files = \"patch\\Torvik\""),
     "target 1: files: a backslash starts an escape in \"patch\\Torvik\" (line 10): write paths "
     "with / or in single quotes: 'patch\\Torvik'"},
    {"a backslash path that reads as a backspace",
     [](PatchProjectFiles& p) { p.targets[1].folder = "patch/bridgehead"; },
     Edited("files = \"patch/bridgehead\"", "files = \"patch\\bridgehead\""),
     "target 2: files: \"patch\\bridgehead\": a backslash there makes a control character "
     "(line 14): write paths with / or in single quotes: 'patch\\bridgehead'"},
    {"a backslash banner that reads as a backspace",
     [](PatchProjectFiles& p) { p.banner = "art/banner.bmp"; },
     Edited("\"art/banner.bmp\"", "\"art\\banner.bmp\""),
     "banner: \"art\\banner.bmp\": a backslash there makes a control character (line 3): write "
     "paths with / or in single quotes: 'art\\banner.bmp'"},
    {"a backslash in a text", [](PatchProjectFiles& p) { p.title = "Torvik/Brenna"; },
     Edited("Torvik/Brenna", "Torvik\\Brenna"),
     "title: a backslash starts an escape in \"Torvik\\Brenna\" (line 1): write \\\\ for a "
     "backslash: \"Torvik\\\\Brenna\""},
    {"a dotted key of 100 KB",
     [](PatchProjectFiles& p) {
       // Builds x.a.a.a and so on, 50,001 parts in about 100 KB, against a limit of 16. The size
       // matters: a parser that went one call deeper per part could run out of stack before it
       // reported anything.
       for (int i = 0; i < 50'000; ++i) p.extra += ".a";
       p.extra = "x" + p.extra + " = 1\n";
     },
     {},
     "project: a dotted key of more than 16 parts (line 7)"},
    {"inline tables 50000 deep",
     [](PatchProjectFiles& p) {
       // The braces are balanced, so the nesting depth is the fault reported and not an unclosed
       // table.
       p.extra = "x = " + std::string(50'000, '{') + std::string(50'000, '}') + "\n";
     },
     {},
     "project: tables and arrays nested more than 16 deep (line 7)"},
    {"no credit", [](PatchProjectFiles& p) { p.credit.clear(); }, {}, "credit: missing"},
    {"a link that runs a program",
     [](PatchProjectFiles& p) { p.link = "file:///C:/Windows/system32/cmd.exe"; },
     {},
     "link: \"file:///C:/Windows/system32/cmd.exe\" is not a web address"},
    {"a version that is no version",
     [](PatchProjectFiles& p) { p.extra = "version = \"1.04b\"\n"; },
     {},
     "version: \"1.04b\" is not a version such as 1.04: up to four numbers of at most 65535, "
     "separated by dots"},
    {"a missing description", [](PatchProjectFiles&) {},
     [](const fs::path& d) { fs::remove(d / "description.txt"); },
     "description: description.txt: no such file"},
    {"a description that is not UTF-8",
     [](PatchProjectFiles& p) {
       // 0xE9 is an accented e in Windows-1252, but in UTF-8 it opens a three-byte sequence, and
       // here the text ends after it.
       p.descriptionText = {'c', 'a', 'f', 0xE9};
     },
     {},
     "description: description.txt: not UTF-8 text"},
    {"a banner of another size",
     [](PatchProjectFiles& p) { p.bannerFile = BitmapFile(300, 100, 24); },
     {},
     "banner: banner.bmp: 300x100, 24-bit; the banner must be 353x129, 24-bit"},
    {"a banner of another depth",
     [](PatchProjectFiles& p) { p.bannerFile = BitmapFile(353, 129, 32); },
     {},
     "banner: banner.bmp: 353x129, 32-bit; the banner must be 353x129, 24-bit"},
    {"a banner that is no bitmap",
     [](PatchProjectFiles& p) { p.bannerFile = BytesOf("no picture at all"); },
     {},
     "banner: banner.bmp: "},
    {"a PNG banner",
     [](PatchProjectFiles& p) {
       p.banner = "banner.png";
       // The eight bytes of the PNG signature come first; what follows is filler. Name and content
       // agree here, while the GIF row keeps the name banner.bmp and shows that the content
       // decides.
       p.bannerFile = BytesOf("\x89PNG\r\n\x1A\n-IHDR");
     },
     {},
     "banner: banner.png: a PNG picture; the banner must be a 353x129, 24-bit BMP file: save it "
     "as BMP"},
    {"a JPEG banner",
     [](PatchProjectFiles& p) {
       p.banner = "banner.jpg";
       p.bannerFile = BytesOf("\xFF\xD8\xFF\xE0-JFIF");
     },
     {},
     "banner: banner.jpg: a JPEG picture; the banner must be a 353x129, 24-bit BMP file: save it "
     "as BMP"},
    {"a GIF banner named as a bitmap",
     [](PatchProjectFiles& p) { p.bannerFile = BytesOf("GIF89a"); },
     {},
     "banner: banner.bmp: a GIF picture; the banner must be a 353x129, 24-bit BMP file: save it "
     "as BMP"},
    {"an icon that is no icon",
     [](PatchProjectFiles& p) { p.iconFile = BytesOf("not an icon"); },
     {},
     "icon: patch.ico: "},
    {"an icon whose pictures share their bytes",
     [](PatchProjectFiles& p) { p.iconFile = SharedPictureIcon(); },
     {},
     "icon: patch.ico: the icon file's pictures hold 19660800 bytes in all; at most 16 MB"},
    {"no target",
     [](PatchProjectFiles& p) { p.targets.clear(); },
     {},
     "target: missing; a patch needs at least one"},
    {"a target with a folder",
     [](PatchProjectFiles& p) { p.targets[0].archive = "Addons/Torvik.pbo"; },
     {},
     "target 1: archive: \"Addons/Torvik.pbo\" is not a bare archive name"},
    {"an archive without .pbo",
     [](PatchProjectFiles& p) { p.targets[1].archive = "Brenna"; },
     {},
     "target 2: archive: \"Brenna\" lacks the .pbo ending of an archive's name: write "
     "\"Brenna.pbo\""},
    {"a target that is no archive",
     [](PatchProjectFiles& p) { p.targets[1].archive = "Brenna.zip"; },
     {},
     "target 2: archive: \"Brenna.zip\" is not a bare archive name"},
    {"a target named after a device",
     [](PatchProjectFiles& p) { p.targets[1].archive = "CON.pbo"; },
     {},
     "target 2: archive: \"CON.pbo\" is not a bare archive name"},
    {"a target named twice",
     [](PatchProjectFiles& p) { p.targets[1].archive = "torvik.PBO"; },
     {},
     "target 2: archive: \"torvik.PBO\" is named by an earlier target"},
    {"a target named twice in accented letters",
     [](PatchProjectFiles& p) {
       // The two names are the same accented word with the case of every letter swapped, so a
       // comparison that folded only ASCII letters would let both through.
       p.targets[0].archive = "\xC3\x89t\xC3\xA9.pbo";
       p.targets[1].archive = "\xC3\xA9T\xC3\x89.PBO";
     },
     {},
     "target 2: archive: \"\xC3\xA9T\xC3\x89.PBO\" is named by an earlier target"},
    {"a target without files",
     [](PatchProjectFiles& p) { p.targets[1].folder.clear(); },
     {},
     "target 2: files: missing"},
    {"a missing files folder", [](PatchProjectFiles&) {},
     [](const fs::path& d) { fs::remove_all(d / "patch" / "Brenna"); },
     "target 2: files: patch/Brenna: no such folder"},
    {"an empty files folder",
     [](PatchProjectFiles& p) { p.targets[1].files.clear(); },
     {},
     "target 2: files: patch/Brenna: no files; a target needs at least one"},
    {"a file name longer than an entry's",
     [](PatchProjectFiles& p) {
       // The content is empty because only the length of the name counts.
       p.targets[1].files.push_back({"Scripts/" + LongName(), {}});
     },
     {},
     "target 2: files: patch/Brenna/Scripts/" + LongName() +
         ": the name is longer than 255 characters, the archive format's limit"},
    {"a file name outside the code page",
     [](PatchProjectFiles& p) {
       p.targets[0].files.push_back({"data/\xE2\x98\x83.txt", BytesOf("snow")});
     },
     {},
     "target 1: files: patch/Torvik/data/\xE2\x98\x83.txt: the character \"\xE2\x98\x83\" of the "
     "name is not in the Windows-1252 code page the runner writes names in: rename the file"},
    {"a Cyrillic file name",
     [](PatchProjectFiles& p) {
       // All six letters of the name are Cyrillic; the message names the first of them.
       p.targets[0].files.push_back(
           {"cyr/x/\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.sqf", BytesOf("hint")});
     },
     {},
     "target 1: files: patch/Torvik/cyr/x/\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.sqf: "
     "the character \"\xD0\xBF\" of the name is not in the Windows-1252 code page the runner "
     "writes names in: rename the file"},
    // Windows writes names equal but for letter case as one file, in the code page's
    // letters as in ASCII: the runner would lay only one of them over the archive.
    {"two files of one name in ASCII",
     [](PatchProjectFiles& p) {
       // Needs a file system that tells letter case apart, or this would overwrite config.cpp. The
       // message reports config.cpp as the repeat although it was added first: the capital C sorts
       // before the small one.
       p.targets[0].files.push_back({"Config.CPP", BytesOf("x")});
     },
     {},
     "target 1: files: patch/Torvik/config.cpp: the same name as patch/Torvik/Config.CPP once "
     "letter case is ignored"},
    {"two files of one name in accented letters",
     [](PatchProjectFiles& p) {
       // The folder differs in case as well as the file name, so the whole path must be folded,
       // not just its last part.
       p.targets[1].files.push_back({"Scripts/\xC3\x89t\xC3\xA9.sqf", BytesOf("upper")});
       p.targets[1].files.push_back({"scripts/\xC3\xA9T\xC3\x89.SQF", BytesOf("lower")});
     },
     {},
     "target 2: files: patch/Brenna/scripts/\xC3\xA9T\xC3\x89.SQF: the same name as "
     "patch/Brenna/Scripts/\xC3\x89t\xC3\xA9.sqf once letter case is ignored"},
    {"two files of one name outside the accented block",
     [](PatchProjectFiles& p) {
       // These letters lie outside the block where Windows-1252 keeps capital and small 0x20
       // apart. The first three pairs differ by 0x10 (0x8A and 0x9A, for example) and the last by
       // 0x60 (0x9F and 0xFF), so a fixed offset cannot fold them.
       p.targets[1].files.push_back({"\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8", BytesOf("upper")});
       p.targets[1].files.push_back({"\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF", BytesOf("lower")});
     },
     {},
     "target 2: files: patch/Brenna/\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF: the same name as "
     "patch/Brenna/\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8 once letter case is ignored"},
};

class ToolMakePatchTest : public ToolTest {};

// A project as Windows editors save it (a byte-order mark, CR LF line ends) with its paths
// written with backslashes in the two forms that keep them: the same runner as the plain
// project's, byte for byte.
TEST_F(ToolMakePatchTest, WindowsHabitsThatKeepTheirMeaningMakeTheSameRunner) {
  // One synthetic template serves both runs, so a difference in the results can come only from the
  // project text.
  WriteBytes(dir() / "template.exe", ProgramWith(RunnerTemplateResources()));
  PatchProjectFiles files;
  files.WriteTo(dir() / "plain");
  files.WriteTo(dir() / "windows");
  const fs::path edited = dir() / "windows" / "project.toml";
  const Bytes plain = ReadBytes(edited);
  // The UTF-8 byte-order mark, which the reader has to skip before the first key.
  std::string text = "\xEF\xBB\xBF";
  for (const char c : std::string(plain.begin(), plain.end()))
    text += c == '\n' ? "\r\n" : std::string(1, c);
  // TOML takes a backslash in single quotes as it stands, and in double quotes a doubled one
  // stands for one. Both spellings therefore name the path patch\Torvik or patch\Brenna, which the
  // tool must treat like the one with a slash.
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\"patch/Torvik\"", "'patch\\Torvik'"},
        {"\"patch/Brenna\"", "\"patch\\\\Brenna\""}}) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
  }
  WriteBytes(edited, BytesOf(text));

  // No -o is given, so each runner lands beside its project under the project file's name. Both
  // are called project.exe, which matters because a runner records its own file name.
  for (const char* folder : {"plain", "windows"}) {
    const ToolRun run = Run({"make-patch", (dir() / folder / "project.toml").string(), "--template",
                             (dir() / "template.exe").string()});
    ASSERT_EQ(run.exitCode, 0) << folder << ": " << run.err;
  }
  EXPECT_EQ(ReadBytes(dir() / "windows" / "project.exe"),
            ReadBytes(dir() / "plain" / "project.exe"));
}

TEST_F(ToolMakePatchTest, EveryBadInputIsOneLineNamingTheFieldAndNothingIsWritten) {
  for (const BadInput& row : kBadInputs) {
    SCOPED_TRACE(row.what);
    // The row's description doubles as its folder name, so it must be unique and hold no slash. A
    // fresh folder keeps files of one row from reaching the next.
    const fs::path project = dir() / "rows" / row.what;
    PatchProjectFiles files;
    row.change(files);
    files.WriteTo(project);
    // An empty std::function throws when called, so rows without a second step are skipped here.
    if (row.afterWriting) row.afterWriting(project);
    // The template does not exist. A row passes only if its project fault is reported all the
    // same, so the project has to be checked before a missing template can end the run.
    const ToolRun run = Run({"make-patch", (project / "project.toml").string(), "--template",
                             (dir() / "never-read.exe").string()});
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected = "pbo: " + (project / "project.toml").string() + ": " + row.message;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    // The default output path, since no -o is given: a refused project must leave no runner
    // behind.
    EXPECT_FALSE(fs::exists(project / "project.exe"));
  }
}

TEST_F(ToolMakePatchTest, EveryProblemOfAProjectIsReportedNotJustTheFirst) {
  PatchProjectFiles files;
  files.title.clear();
  // One line short of the required 353x129, with the right width and depth.
  files.bannerFile = BitmapFile(353, 128, 24);
  // The three faults lie in different parts of the project, a plain text, a picture file and a
  // target, so stopping after any one of them would fail this test.
  files.targets[1].archive = "Brenna";
  files.WriteTo(dir());
  const ToolRun run = Run({"make-patch", "project.toml", "--template", "none.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("title: missing"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("banner: banner.bmp: 353x128"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("target 2: archive"), std::string::npos) << run.err;
}

TEST_F(ToolMakePatchTest, TooManyFilesForAnArchiveAreCountedNotRead) {
  PatchProjectFiles files;
  // Leaves one target, so the count in the message can come only from its folder.
  files.targets.resize(1);
  files.WriteTo(dir());
  // With the fixture's own config.cpp and data/new.txt this makes 9999 + 2 = 10,001 files. The
  // message must give that full number, so counting may not stop at the limit of 9999.
  for (int i = 0; i < 9999; ++i) {
    WriteBytes(dir() / "patch" / "Torvik" / "many" / (std::to_string(i) + ".txt"), {});
  }
  const ToolRun run = Run({"make-patch", "project.toml", "--template", "none.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.err.find("target 1: files: patch/Torvik: 10001 files; an archive holds at most 9999"),
      std::string::npos)
      << run.err;
}

TEST_F(ToolMakePatchTest, AMissingOrForeignTemplateIsNamed) {
  PatchProjectFiles files;
  // The project is valid, so the runs get past its checks and fail on the template. The three
  // templates get further each time: no file, no readable program, a program without a runner's
  // resources.
  files.WriteTo(dir());
  ToolRun run = Run({"make-patch", "project.toml", "--template", "none.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("none.exe: no such file (the runner template)"), std::string::npos)
      << run.err;
  // The text has the MZ mark of a program but only 19 bytes, so it ends before offset 0x3C, where
  // the position of the PE header would be stored.
  WriteBytes(dir() / "notes.exe", BytesOf("MZ but nothing more"));
  run = Run({"make-patch", "project.toml", "--template", "notes.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("notes.exe: not a program file this tool can edit"), std::string::npos)
      << run.err;
  // A program with resources, but not a runner of ours.
  testdata::SyntheticImageOptions program;
  // Resources of a kind other than a runner's: the file can be read as a program, so the refusal
  // must come from what the resources hold.
  program.resources = testdata::SampleResources();
  WriteBytes(dir() / "program.exe", testdata::BuildSyntheticImage(program).bytes);
  run = Run({"make-patch", "project.toml", "--template", "program.exe"});
  EXPECT_EQ(run.exitCode, 1);
  // The search ends at the opening bracket, leaving the reason given inside it free to change.
  EXPECT_NE(run.err.find("program.exe: not a patch runner of this project ("), std::string::npos)
      << run.err;
  // One check covers all three runs, since each would have written to this same default path.
  EXPECT_FALSE(fs::exists(dir() / "project.exe"));
}

}  // namespace
}  // namespace pbo::tooltest
