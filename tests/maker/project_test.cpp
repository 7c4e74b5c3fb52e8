// The project file: read, written back equal, and every fault of its form named.

#include "maker/project.hpp"

#include <gtest/gtest.h>

namespace pbo::maker {
namespace {

// Fills every field of a project, with texts that are hard to write back (quotes, a backslash, a
// letter outside ASCII) and targets that mix their keys: files alone, two versions, all the keys
// at once, a removal alone, and an old version with files but no new one. The values of a target
// stand in the order archive, files, from, to, remove, so the empty text in the Handitem row is
// its `files`.
PatchProject Sample() {
  PatchProject project;
  project.title = "Patch f\xC3\xBCr \"Torvik\" \\ 1.05";
  project.description = "texts/description.txt";
  project.banner = "banner.bmp";
  project.icon = "patch.ico";
  project.link = "http://www.example.org/torvik/";
  project.credit = "Patch by the Torvik workshop team";
  project.version = "1.05";
  project.targets = {{"Torvik.pbo", "patch/Torvik", {}, {}, {}},
                     {"Brenna.pbo", "C:\\Mods\\Brenna", {}, {}, {}},
                     {"Handitem.pbo", "", "v103/Handitem.pbo", "v104/Handitem", {}},
                     {"Orrin.pbo",
                      "extra",
                      "v1/Orrin.pbo",
                      "v2/Orrin.pbo",
                      {"scripts/old.sqs", "data\\\"odd\".paa", "f\xC3\xBCr.sqf"}},
                     {"Kell.pbo", "", "", "", {"only.sqs"}},
                     {"Ashe.pbo", "hand/Ashe", "v1/Ashe.pbo", "", {}}};
  return project;
}

TEST(Project, WrittenProjectsReadBackEqual) {
  // The default project goes the same way round, so empty texts and an empty list of targets have
  // to survive writing and reading too.
  for (PatchProject project : {Sample(), PatchProject{}}) {
    std::vector<ProjectProblem> problems;
    const std::optional<PatchProject> read = ParseProject(WriteProject(project), problems);
    ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
    EXPECT_EQ(*read, project);
  }
}

TEST(Project, ReadsTheDocumentedForm) {
  // The raw string keeps the TOML as a user would type it, with a comment after a value and a text
  // in single quotes. `icon` is left out and has to read as an empty text, not as a fault.
  const char* text = R"(title = "Torvik Addon Patch 1.05"        # the main window's caption
description = "description.txt"
banner = "banner.bmp"
link = "http://www.example.org/torvik/"
credit = 'Patch by the Torvik workshop team'

[[target]]
archive = "Torvik.pbo"
files = "patch/Torvik"
)";
  std::vector<ProjectProblem> problems;
  const std::optional<PatchProject> read = ParseProject(text, problems);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->title, "Torvik Addon Patch 1.05");
  EXPECT_EQ(read->icon, "");
  EXPECT_EQ(read->credit, "Patch by the Torvik workshop team");
  ASSERT_EQ(read->targets.size(), 1u);
  EXPECT_EQ(read->targets[0], (ProjectTarget{"Torvik.pbo", "patch/Torvik", {}, {}, {}}));
}

TEST(Project, TextsOutsideAsciiReadTheSameInEveryKindOfString) {
  // The four kinds of TOML string, in turn. `title` needs its quotes escaped; `credit`, in single
  // quotes, keeps its backslash as it stands. The line break right after the opening quotes of
  // `link` is dropped by TOML's rules, while the one inside `version` stays, and the backslash
  // before its closing quotes escapes nothing. The letter in the last comment has to be let
  // through as well.
  const char* text =
      "title = \"Patch f\xC3\xBCr \\\"Torvik\\\"\"\n"
      "credit = 'f\xC3\xBCr \"C:\\x\"'\n"
      "link = \"\"\"\nf\xC3\xBCr\"\"\"\n"
      "version = '''f\xC3\xBCr\n\\'''  # \xC3\xBC in a comment\n";
  std::vector<ProjectProblem> problems;
  const std::optional<PatchProject> read = ParseProject(text, problems);
  ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
  EXPECT_EQ(read->title, "Patch f\xC3\xBCr \"Torvik\"");
  EXPECT_EQ(read->credit, "f\xC3\xBCr \"C:\\x\"");
  EXPECT_EQ(read->link, "f\xC3\xBCr");
  EXPECT_EQ(read->version, "f\xC3\xBCr\n\\");
}

// The keys a target may give beside its archive, each alone and together, as a reader
// of the file finds them.
TEST(Project, ReadsTheKeysOfAPatchMadeFromTwoVersions) {
  // `text` is what follows the archive line of a target, and `target` is the whole target it has
  // to give, archive included.
  struct Row {
    const char* text;
    ProjectTarget target;
  };
  // The rows also cover keys in another order than the writer's (`to` before `from`), a list over
  // several lines with a comma after its last item, and an empty list, which gives the same target
  // as no `remove` at all. In single quotes 'a\b.sqf' keeps its backslash and holds no backspace.
  const Row rows[] = {
      {"from = \"v103/T.pbo\"\nto = \"v104/T.pbo\"\n",
       {"T.pbo", "", "v103/T.pbo", "v104/T.pbo", {}}},
      {"to = 'v104/T'\nfrom = 'v103/T.pbo'\nfiles = 'x'\n",
       {"T.pbo", "x", "v103/T.pbo", "v104/T", {}}},
      {"remove = [\"scripts/old.sqs\", 'a\\b.sqf']\n",
       {"T.pbo", "", "", "", {"scripts/old.sqs", "a\\b.sqf"}}},
      {"remove = [\n  \"a\",\n  \"b\",\n]\n", {"T.pbo", "", "", "", {"a", "b"}}},
      {"remove = []\n", {"T.pbo", "", "", "", {}}},
      {"from = \"v1/T.pbo\"\nfiles = \"hand\"\n", {"T.pbo", "hand", "v1/T.pbo", "", {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<ProjectProblem> problems;
    const std::optional<PatchProject> read =
        ParseProject(std::string("[[target]]\narchive = \"T.pbo\"\n") + row.text, problems);
    ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
    ASSERT_EQ(read->targets.size(), 1u);
    EXPECT_EQ(read->targets[0], row.target);
    // What is read is written back and read again equal.
    const std::optional<PatchProject> again = ParseProject(WriteProject(*read), problems);
    ASSERT_TRUE(again.has_value()) << (problems.empty() ? "" : problems[0].message);
    EXPECT_EQ(*again, *read);
  }
}

// Only the keys a target uses are written, in the order archive, files, from, to, remove;
// a target of files alone is written as it always was.
TEST(Project, WritesOnlyTheKeysATargetUses) {
  PatchProject project;
  project.targets = {{"A.pbo", "", {}, {}, {}},
                     {"B.pbo", "", "v1/B.pbo", "v2/B", {"x/y.sqs", "z"}},
                     {"C.pbo", "c", "v1/C.pbo", "", {}}};
  const std::string text = WriteProject(project);
  // With no key in use but its archive, a target still gets a `files` line, with an empty text.
  EXPECT_NE(text.find("[[target]]\narchive = \"A.pbo\"\nfiles = \"\"\n"), std::string::npos)
      << text;
  // The text sought runs over consecutive lines, so an empty `files` line written between
  // `archive` and `from` would make the search fail.
  EXPECT_NE(text.find("[[target]]\narchive = \"B.pbo\"\nfrom = \"v1/B.pbo\"\nto = \"v2/B\"\n"
                      "remove = [\"x/y.sqs\", \"z\"]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[[target]]\narchive = \"C.pbo\"\nfiles = \"c\"\nfrom = \"v1/C.pbo\"\n"),
            std::string::npos)
      << text;
}

// One faulty project text and how its first problem has to read. `field` is the place of the
// fault: a key, a target counted from 1 with its key after a colon ("target 1: from"), or
// "project" where the text itself cannot be read. `message` is a piece of the message in kBadForms
// but the whole of it in kAdvisedForms, so a change of wording shows up in the second table first.
struct BadForm {
  const char* text;
  const char* field;
  const char* message;
};

const BadForm kBadForms[] = {
    {"title = 5\n", "title", "must be a text in quotes (line 1)"},
    {"titel = \"x\"\n", "titel", "unknown key (line 1)"},
    {"target = \"Torvik.pbo\"\n", "target", "must be a list of [[target]] tables"},
    {"[[target]]\narchive = \"A.pbo\"\nfolder = \"x\"\n", "target 1", "unknown key \"folder\""},
    {"[[target]]\narchive = [\"A.pbo\"]\n", "target 1: archive", "must be a text in quotes"},
    {"[[target]]\narchive = \"A.pbo\"\nfrom = 103\n", "target 1: from",
     "must be a text in quotes (line 3)"},
    {"[[target]]\narchive = \"A.pbo\"\nto = [\"v104\"]\n", "target 1: to",
     "must be a text in quotes (line 3)"},
    {"[[target]]\narchive = \"A.pbo\"\nremove = \"old.sqs\"\n", "target 1: remove",
     "must be a list of texts in quotes (line 3)"},
    {"[[target]]\narchive = \"A.pbo\"\n[[target]]\narchive = \"B.pbo\"\nremove = [\"a\", 2]\n",
     "target 2: remove", "must be a list of texts in quotes (line 5)"},
    {"[[target]]\narchive = \"A.pbo\"\nremove = [[\"a\"]]\n", "target 1: remove",
     "must be a list of texts"},
    {"[[target]]\narchive = \"A.pbo\"\nremove = {a = \"b\"}\n", "target 1: remove",
     "must be a list of texts"},
    {"[[target]]\narchive = \"A.pbo\"\nfolder = [\"a\"]\n", "target 1",
     "unknown key \"folder\" (line 3); a target has archive, files, from, to and remove"},
    {"title = = \"x\"\n", "project", "(line 1)"},
    {"title = \"a\"\ntitle = \"b\"\n", "project", "(line 2)"},
    // Outside quotes TOML is ASCII; a stray letter, a no-break space or a byte-order mark
    // there is named before the parser sees it.
    {"title = \"f\xC3\xBCr\"\nt\xC3\xBCtle = \"x\"\n", "project", "not inside quotes (line 2)"},
    {"title =\xC2\xA0\"x\"\n", "project", "not inside quotes (line 1)"},
    {"# \xC3\xBC\ncredit = '''\n\xC3\xBC'''\ntit\xEF\xBB\xBAle = 1\n", "project",
     "not inside quotes (line 4)"},
};

// Habits of Windows editors and paths that read as meant.
struct HabitForm {
  const char* what;
  const char* text;
  const char* files;  // target 1's, as read
};

// The expected paths are ordinary C++ strings, where "patch\\handitem" holds a single backslash;
// the raw strings hold the TOML as typed. A doubled backslash in double quotes and a plain one in
// single quotes therefore read as the same path. The CR of a CR LF line end must not end up in a
// value.
const HabitForm kHabits[] = {
    {"a byte-order mark",
     "\xEF\xBB\xBFtitle = \"T\"\n[[target]]\narchive = \"A.pbo\"\nfiles = \"patch/A\"\n",
     "patch/A"},
    {"a byte-order mark and CR LF line ends",
     "\xEF\xBB\xBFtitle = \"T\"\r\n[[target]]\r\narchive = \"A.pbo\"\r\nfiles = \"patch/A\"\r\n",
     "patch/A"},
    {"a doubled backslash", R"(title = "T"
[[target]]
archive = "A.pbo"
files = "patch\\handitem"
)",
     "patch\\handitem"},
    {"a backslash in single quotes", R"(title = "T"
[[target]]
archive = "A.pbo"
files = 'patch\handitem'
)",
     "patch\\handitem"},
    {"a backslash in triple single quotes", R"(title = "T"
[[target]]
archive = "A.pbo"
files = '''patch\bridgehead'''
)",
     "patch\\bridgehead"},
};

TEST(Project, WindowsHabitsReadAsMeant) {
  for (const HabitForm& row : kHabits) {
    SCOPED_TRACE(row.what);
    std::vector<ProjectProblem> problems;
    const std::optional<PatchProject> read = ParseProject(row.text, problems);
    ASSERT_TRUE(read.has_value()) << problems[0].field << ": " << problems[0].message;
    EXPECT_EQ(read->title, "T");
    ASSERT_EQ(read->targets.size(), 1u);
    EXPECT_EQ(read->targets[0].files, row.files);
  }
}

// Each refused with the one line that says what to write instead.
const BadForm kAdvisedForms[] = {
    {R"([[target]]
archive = "A.pbo"
files = "patch\handitem"
)",
     "target 1: files",
     R"(a backslash starts an escape in "patch\handitem" (line 3): write paths with / or in single quotes: 'patch\handitem')"},
    // \b is an escape TOML knows: the path would hold a backspace.
    {R"([[target]]
archive = "A.pbo"
files = "patch\bridgehead"
)",
     "target 1: files",
     R"("patch\bridgehead": a backslash there makes a control character (line 3): write paths with / or in single quotes: 'patch\bridgehead')"},
    {R"(description = "texts\readme.txt")", "description",
     R"("texts\readme.txt": a backslash there makes a control character (line 1): write paths with / or in single quotes: 'texts\readme.txt')"},
    // \U wants eight hex digits.
    {R"(banner = "C:\Users\me\banner.bmp")", "banner",
     R"(a backslash starts an escape in "C:\Users\me\banner.bmp" (line 1): write paths with / or in single quotes: 'C:\Users\me\banner.bmp')"},
    {R"(icon = "art\\icons\patch.ico")", "icon",
     R"(a backslash starts an escape in "art\\icons\patch.ico" (line 1): write paths with / or in single quotes: 'art\icons\patch.ico')"},
    {R"(icon = "Jo's\patch.ico")", "icon",
     R"(a backslash starts an escape in "Jo's\patch.ico" (line 1): write paths with /: "Jo's/patch.ico")"},
    {R"([[target]]
archive = "A.pbo"
remove = ["scripts/a.sqs", "scripts\old.sqs"]
)",
     "target 1: remove",
     R"(a backslash starts an escape in "scripts\old.sqs" (line 3): write paths with / or in single quotes: 'scripts\old.sqs')"},
    {"[[target]]\narchive = \"A.pbo\"\nfrom = \"v1\\tab.pbo\"\n", "target 1: from",
     R"("v1\tab.pbo": a backslash there makes a control character (line 3): write paths with / or in single quotes: 'v1\tab.pbo')"},
    // Texts that are no paths keep their escapes; an unknown one is doubled.
    {R"(title = "Fix\Patch \"2\"")", "title",
     R"(a backslash starts an escape in "Fix\Patch \"2\"" (line 1): write \\ for a backslash: "Fix\\Patch \"2\"")"},
    {"title = \"open\ncredit = \"x\"\n", "title",
     R"(the text in double quotes is not closed on its line (line 1): write title = "open")"},
    {"title = 'open\r\n", "title",
     R"(the text in single quotes is not closed on its line (line 1): write title = 'open')"},
    {"[[target]]\narchive = \"A.pbo\"\n\n[[target]]\narchive = \"B.pbo\nfiles = \"b\"\n",
     "target 2: archive",
     R"(the text in double quotes is not closed on its line (line 5): write archive = "B.pbo")"},
    {"credit = \"\"\"open\n", "credit",
     R"(the text in triple double quotes is not closed (line 1): end it with """)"},
    // A multi-line text stays one line in the message.
    {"icon = \"\"\"\nart\\icons.ico\"\"\"\n", "icon",
     R"(a backslash starts an escape in """\nart\icons.ico""" (line 1): write paths with /: "\nart/icons.ico")"},
    {"titel = \"x\"\n", "titel", "unknown key (line 1): did you mean title?"},
    {"\n\nlinks = \"x\"\n", "links", "unknown key (line 3): did you mean link?"},
    {"[[targets]]\narchive = \"A.pbo\"\n", "targets", "unknown key (line 1): did you mean target?"},
    {"[[target]]\narchive = \"A.pbo\"\nremoved = [\"a\"]\n", "target 1",
     "unknown key \"removed\" (line 3): did you mean remove?"},
    {"[[target]]\narchive = \"A.pbo\"\nfils = \"a\"\n", "target 1",
     "unknown key \"fils\" (line 3): did you mean files?"},
    {"colour = \"x\"\n", "colour",
     "unknown key (line 1); a project has title, description, banner, icon, link, credit, "
     "version and [[target]]"},
    {"title = 105\n", "title", R"(must be a text in quotes (line 1): write title = "105")"},
    {"version = 1.10   # the next\n", "version",
     R"(must be a text in quotes (line 1): write version = "1.10")"},
    {"[[target]]\narchive = \"A.pbo\"\nfrom = 103\n", "target 1: from",
     R"(must be a text in quotes (line 3): write from = "103")"},
    {"title = [\"a\"]\n", "title", R"(must be a text in quotes (line 1): write title = "...")"},
};

TEST(Project, EachFaultSaysWhatToWriteInstead) {
  // The advice in the rows depends on the text. A path is offered again in single quotes, with
  // doubled backslashes made single; where it holds a single quote or a line break, as
  // "Jo's\patch.ico" does, it is offered with / instead. A title is no path, so its backslash is
  // doubled. A number is quoted as typed, which keeps 1.10 from turning into 1.1. A key close to a
  // known one gets that one suggested, while "colour" gets the list of keys.
  for (const BadForm& row : kAdvisedForms) {
    SCOPED_TRACE(row.text);
    std::vector<ProjectProblem> problems;
    EXPECT_FALSE(ParseProject(row.text, problems).has_value());
    // One mistake must give one problem, with no further ones that merely follow from it.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].field, row.field);
    EXPECT_EQ(problems[0].message, row.message);
  }
}

TEST(Project, EveryFaultOfTheFormIsNamedWithItsLine) {
  for (const BadForm& row : kBadForms) {
    SCOPED_TRACE(row.text);
    std::vector<ProjectProblem> problems;
    EXPECT_FALSE(ParseProject(row.text, problems).has_value());
    // Stops the test before problems[0] is read from an empty list.
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].field, row.field);
    EXPECT_NE(problems[0].message.find(row.message), std::string::npos) << problems[0].message;
  }
}

// Joins `times` copies of `piece`: ".a" three times gives ".a.a.a", and no copies give an empty
// text.
std::string Repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each one deeper or longer than a project may be; the parser, which descends once per
// level, never sees them (100 KB of ".a" took it past the end of its stack).
struct DeepForm {
  const char* what;
  // A std::string, since the texts are put together at run time and then owned by the row.
  std::string text;
  const char* message;
};

TEST(Project, AKeyOrNestingPastItsBoundIsRefusedWithItsLineBeforeTheParserSeesIt) {
  const DeepForm rows[] = {
      {"a dotted key of 100 KB", "title = \"x\"\n\nx" + Repeated(".a", 50'000) + " = 1\n",
       "a dotted key of more than 16 parts (line 3)"},
      {"a dotted key of quoted parts", "\"x\"" + Repeated(".'a'", 17) + " = 1\n",
       "a dotted key of more than 16 parts (line 1)"},
      {"a dotted key in an inline table", "x = {" + Repeated("a.", 16) + "a = 1}\n",
       "a dotted key of more than 16 parts (line 1)"},
      {"a table header of 100 KB", "[x" + Repeated(".a", 50'000) + "]\n",
       "a dotted key of more than 16 parts (line 1)"},
      {"an array-of-tables header", "\n[[" + Repeated("a.", 16) + "a]]\n",
       "a dotted key of more than 16 parts (line 2)"},
      {"inline tables 50000 deep",
       "x = " + Repeated("{a = ", 50'000) + "1" + Repeated("}", 50'000) + "\n",
       "tables and arrays nested more than 16 deep (line 1)"},
      {"arrays 50000 deep", "x = " + Repeated("[", 50'000) + Repeated("]", 50'000) + "\n",
       "tables and arrays nested more than 16 deep (line 1)"},
      {"arrays over lines", "x = [\n" + Repeated("[\n", 17) + Repeated("]", 18) + "\n",
       "tables and arrays nested more than 16 deep (line 17)"},
      {"tables and arrays in turn", "x = " + Repeated("[{a = ", 9) + "1" + Repeated("}]", 9),
       "tables and arrays nested more than 16 deep (line 1)"},
      {"a bare key of 257 bytes", "\n" + std::string(257, 'k') + " = 1\n",
       "a key longer than 256 bytes (line 2)"},
      {"a quoted key of 257 bytes", "x.\"" + std::string(257, 'k') + "\".y = 1\n",
       "a key longer than 256 bytes (line 1)"},
  };
  for (const DeepForm& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<ProjectProblem> problems;
    EXPECT_FALSE(ParseProject(row.text, problems).has_value());
    ASSERT_EQ(problems.size(), 1u);
    // The bounds are checked before the keys are understood, so the fault belongs to the text as a
    // whole and not to `x` or `a`.
    EXPECT_EQ(problems[0].field, "project");
    EXPECT_EQ(problems[0].message, row.message);
  }
}

// At the bounds the parser reads the text and the reader names what is wrong with it as
// a project; values (dots in a number or a text, long texts) are no keys.
TEST(Project, KeysAndNestingWithinTheBoundsAndLongValuesReachTheParser) {
  struct Within {
    std::string text;
    std::string field;
  };
  // These texts sit exactly on the bounds: one part and fifteen more make 16, a key has 256 bytes,
  // and arrays or inline tables go 16 deep. They are still no projects, because their top key is
  // unknown, and `field` is that key.
  const Within rows[] = {
      {"a" + Repeated(".a", 15) + " = 1\n", "a"},
      {"[a" + Repeated(".a", 15) + "]\n", "a"},
      {std::string(256, 'k') + " = 1\n", std::string(256, 'k')},
      {"x = " + Repeated("[", 16) + Repeated("]", 16) + "\n", "x"},
      {"x = " + Repeated("{a = ", 16) + "1" + Repeated("}", 16) + "\n", "x"},
  };
  for (const Within& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<ProjectProblem> problems;
    EXPECT_FALSE(ParseProject(row.text, problems).has_value());
    ASSERT_EQ(problems.size(), 1u);
    // A refusal at a bound would give "project" here, so the name of the key shows that the text
    // got through to the reader.
    EXPECT_EQ(problems[0].field, row.field) << problems[0].message;
  }
  PatchProject project;
  // These values would break the bounds if they were taken for keys: the title is 1,000 bytes with
  // 400 dots, the link has over 300 dots, and the path is 500 bytes long.
  project.title = Repeated("v1.0.", 200);
  project.link = "http://" + Repeated("a.", 300) + "org/";
  project.targets = {{"A.pbo", Repeated("deep/", 100), {}, {}, {}}};
  std::vector<ProjectProblem> problems;
  // The comment added at the end opens 200 brackets that are not closed; brackets in a comment
  // must not count as nesting.
  const std::optional<PatchProject> read =
      ParseProject(WriteProject(project) + "\n# " + Repeated("[{.", 100) + "\n", problems);
  ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
  EXPECT_EQ(*read, project);
}

TEST(Project, ALargerFileIsNoProject) {
  std::vector<ProjectProblem> problems;
  // The text is one long comment, which TOML allows, so its size, one byte past the bound, is the
  // fault left to find.
  EXPECT_FALSE(ParseProject(std::string(kMostProjectBytes + 1, '#'), problems).has_value());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].field, "project");
}

}  // namespace
}  // namespace pbo::maker
