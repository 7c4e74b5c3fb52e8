// The project file: read, written back equal, and every fault of its form named.

#include "maker/project.hpp"

#include <gtest/gtest.h>

namespace pbo::maker {
namespace {

PatchProject Sample() {
  PatchProject project;
  project.title = "Patch f\xC3\xBCr \"Torvik\" \\ 1.05";
  project.description = "texts/description.txt";
  project.banner = "banner.bmp";
  project.icon = "patch.ico";
  project.link = "http://www.example.org/torvik/";
  project.credit = "Patch by the Torvik workshop team";
  project.targets = {{"Torvik.pbo", "patch/Torvik", {}, {}, {}},
                     {"Brenna.pbo", "C:\\Mods\\Brenna", {}, {}, {}}};
  return project;
}

TEST(Project, WrittenProjectsReadBackEqual) {
  for (PatchProject project : {Sample(), PatchProject{}}) {
    std::vector<ProjectProblem> problems;
    const std::optional<PatchProject> read = ParseProject(WriteProject(project), problems);
    ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
    EXPECT_EQ(*read, project);
  }
}

TEST(Project, ReadsTheDocumentedForm) {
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
  const char* text =
      "title = \"Patch f\xC3\xBCr \\\"Torvik\\\"\"\n"
      "credit = 'f\xC3\xBCr \"C:\\x\"'\n"
      "link = \"\"\"\nf\xC3\xBCr\"\"\"\n"
      "description = '''f\xC3\xBCr\n\\'''  # \xC3\xBC in a comment\n";
  std::vector<ProjectProblem> problems;
  const std::optional<PatchProject> read = ParseProject(text, problems);
  ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
  EXPECT_EQ(read->title, "Patch f\xC3\xBCr \"Torvik\"");
  EXPECT_EQ(read->credit, "f\xC3\xBCr \"C:\\x\"");
  EXPECT_EQ(read->link, "f\xC3\xBCr");
  EXPECT_EQ(read->description, "f\xC3\xBCr\n\\");
}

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
    {"title = \"open\n", "project", "(line 1)"},
    {"title = \"a\"\ntitle = \"b\"\n", "project", "(line 2)"},
    // Outside quotes TOML is ASCII; a stray letter, a no-break space or a byte-order mark
    // there is named before the parser sees it.
    {"title = \"f\xC3\xBCr\"\nt\xC3\xBCtle = \"x\"\n", "project", "not inside quotes (line 2)"},
    {"title =\xC2\xA0\"x\"\n", "project", "not inside quotes (line 1)"},
    {"# \xC3\xBC\ncredit = '''\n\xC3\xBC'''\ntit\xEF\xBB\xBAle = 1\n", "project",
     "not inside quotes (line 4)"},
};

TEST(Project, EveryFaultOfTheFormIsNamedWithItsLine) {
  for (const BadForm& row : kBadForms) {
    SCOPED_TRACE(row.text);
    std::vector<ProjectProblem> problems;
    EXPECT_FALSE(ParseProject(row.text, problems).has_value());
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].field, row.field);
    EXPECT_NE(problems[0].message.find(row.message), std::string::npos) << problems[0].message;
  }
}

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each one deeper or longer than a project may be; the parser, which descends once per
// level, never sees them (100 KB of ".a" took it past the end of its stack).
struct DeepForm {
  const char* what;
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
    EXPECT_EQ(problems[0].field, row.field) << problems[0].message;
  }
  PatchProject project;
  project.title = Repeated("v1.0.", 200);
  project.link = "http://" + Repeated("a.", 300) + "org/";
  project.targets = {{"A.pbo", Repeated("deep/", 100), {}, {}, {}}};
  std::vector<ProjectProblem> problems;
  const std::optional<PatchProject> read =
      ParseProject(WriteProject(project) + "\n# " + Repeated("[{.", 100) + "\n", problems);
  ASSERT_TRUE(read.has_value()) << (problems.empty() ? "" : problems[0].message);
  EXPECT_EQ(*read, project);
}

TEST(Project, ALargerFileIsNoProject) {
  std::vector<ProjectProblem> problems;
  EXPECT_FALSE(ParseProject(std::string(kMostProjectBytes + 1, '#'), problems).has_value());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].field, "project");
}

}  // namespace
}  // namespace pbo::maker
