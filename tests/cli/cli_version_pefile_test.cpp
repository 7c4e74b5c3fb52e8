// A made runner's version details as an independent reader (Debian's python3-pefile) reads
// them: every text the project gave, the runner's file name, and the numbers. Built only
// where that reader is installed (tests/cli/CMakeLists.txt).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "patch_project_fixture.hpp"
#include "runner_template_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

using Read = std::multimap<std::string, std::string>;

class VersionPefileTest : public ToolTest {
 protected:
  // What the reader prints for the program `name` in dir(), line by line.
  Read ReadDetails(const std::string& name) const {
    const fs::path out = dir() / "details.txt";
    const std::string command = std::string("'") + PBO_PEFILE_PYTHON + "' '" + PBO_VERSION_READER +
                                "' '" + (dir() / name).string() + "' >'" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes bytes = ReadBytes(out);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    Read read;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t tab = line.find('\t');
      EXPECT_NE(tab, std::string::npos) << line;
      if (tab != std::string::npos) read.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return read;
  }
};

TEST_F(VersionPefileTest, AnIndependentReaderFindsWhatTheProjectGave) {
  const struct {
    const char* what;
    std::string versionLine;  // the project's line; empty: none
    std::string output;       // make-patch's -o
    std::string version;      // as shown
    std::string fileName;
    std::string internalName;
    std::uint32_t high;  // the fixed numbers, most significant half
    std::uint32_t low;
  } cases[] = {
      {"1.04, a name with a space", "version = \"1.04\"\n", "Patch 1.04.exe", "1.04",
       "Patch 1.04.exe", "Patch 1.04", 0x00010004, 0},
      {"four numbers, in a folder", "version = \"2.0.13.65535\"\n",
       "out/Br\xC3\xBC"
       "cke.exe",
       "2.0.13.65535",
       "Br\xC3\xBC"
       "cke.exe",
       "Br\xC3\xBC"
       "cke",
       0x00020000, 0x000DFFFF},
      {"no version", "", "plain.exe", "1.0", "plain.exe", "plain", 0x00010000, 0},
  };
  WriteBytes(dir() / "template.exe", ProgramWith(RunnerTemplateResources()));
  fs::create_directories(dir() / "out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PatchProjectFiles project;
    project.credit =
        "Patch von J\xC3\xB6rg & dem Br\xC3\xBC"
        "ckenkopf-Team \xE2\x82\xAC";
    project.extra = c.versionLine;
    project.WriteTo(dir() / "project");
    const ToolRun run =
        Run({"make-patch", "project/project.toml", "--template", "template.exe", "-o", c.output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Read read = ReadDetails(c.output);
    const std::string title = project.title;  // UTF-8, as the reader prints it
    const Read expected = {
        {"CompanyName", project.credit},
        {"FileDescription", title},
        {"FileType", "1"},
        {"FileVersion", c.version},
        {"FileVersionLS", std::to_string(c.low)},
        {"FileVersionMS", std::to_string(c.high)},
        {"InternalName", c.internalName},
        {"LegalCopyright", project.credit},
        {"OriginalFilename", c.fileName},
        {"ProductName", title},
        {"ProductVersion", c.version},
        {"ProductVersionLS", std::to_string(c.low)},
        {"ProductVersionMS", std::to_string(c.high)},
        {"Translation", "0x0409 0x04b0"},
        {"table", "040904B0"},
    };
    EXPECT_EQ(read, expected);
  }
}

}  // namespace
}  // namespace pbo::tooltest
