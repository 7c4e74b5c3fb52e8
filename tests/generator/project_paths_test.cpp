// Where a project's paths lead: relative to the project file as `pbo make-patch` resolves
// them, kept pointing at the same files when the project is saved elsewhere.

#include <gtest/gtest.h>

#include <string>

#include "project_paths.hpp"

namespace generator {
namespace {

// A path as Windows compares it: without letter case, either slash a separator.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return text;
}

struct RelativeCase {
  const char* folder;
  const char* target;
  const char* relative;
};

TEST(ProjectPathsTest, RelativeToTheProjectsFolder) {
  const RelativeCase cases[] = {
      {"C:\\mods\\torvik", "C:\\mods\\torvik\\banner.bmp", "banner.bmp"},
      {"C:\\mods\\torvik", "C:\\mods\\torvik\\patch\\Torvik", "patch/Torvik"},
      // Letter case is not a different folder on Windows.
      {"C:\\Mods\\Torvik", "c:\\mods\\torvik\\patch\\Torvik", "patch/Torvik"},
      {"C:\\mods\\torvik", "C:\\mods\\shared\\banner.bmp", "../shared/banner.bmp"},
      {"C:\\mods\\torvik\\", "C:\\other\\x.txt", "../../other/x.txt"},
      {"C:\\mods\\torvik", "C:\\mods\\torvik", "."},
      // A folder whose name starts like the project's is not inside it.
      {"C:\\mods\\tor", "C:\\mods\\torvik\\a.txt", "../torvik/a.txt"},
      // Another drive or a share cannot be reached relatively: the full path stays.
      {"C:\\mods\\torvik", "D:\\art\\banner.bmp", "D:\\art\\banner.bmp"},
      {"C:\\mods", "\\\\server\\share\\banner.bmp", "\\\\server\\share\\banner.bmp"},
      {"\\\\server\\share\\mods", "\\\\server\\share\\art\\b.bmp", "../art/b.bmp"},
      {"\\\\server\\share\\mods", "\\\\server\\other\\b.bmp", "\\\\server\\other\\b.bmp"},
      // One share whatever its slashes or letter case, as Windows names it.
      {"\\\\server\\share\\mods", "//server/share/art/b.bmp", "../art/b.bmp"},
      {"\\\\SERVER\\Share\\mods", "\\\\server\\share\\art\\b.bmp", "../art/b.bmp"},
  };
  for (const RelativeCase& c : cases) {
    EXPECT_EQ(RelativeTo(c.folder, c.target), c.relative) << c.folder << " -> " << c.target;
    // What the tool resolves the relative path to is the file chosen.
    if (IsAbsolute(c.relative)) continue;
    EXPECT_EQ(Lower(Absolute(c.folder, c.relative)), Lower(Absolute(c.folder, c.target)))
        << c.folder << " + " << c.relative;
  }
}

TEST(ProjectPathsTest, AbsoluteResolvesDotSteps) {
  EXPECT_EQ(Absolute("C:\\mods\\torvik", "patch/Torvik"), "C:\\mods\\torvik\\patch\\Torvik");
  EXPECT_EQ(Absolute("C:\\mods\\torvik", "../shared/./b.bmp"), "C:\\mods\\shared\\b.bmp");
  EXPECT_EQ(Absolute("C:\\mods", "D:\\x\\..\\y"), "D:\\y");
  EXPECT_TRUE(IsAbsolute("C:\\x"));
  EXPECT_TRUE(IsAbsolute("\\x"));
  EXPECT_FALSE(IsAbsolute("x\\y"));
  EXPECT_FALSE(IsAbsolute(""));
}

TEST(ProjectPathsTest, RebasedPathsNameTheSameFiles) {
  struct Case {
    const char* path;
    const char* from;
    const char* to;
    const char* rebased;
  };
  const Case cases[] = {
      {"banner.bmp", "C:\\mods\\torvik", "C:\\mods\\torvik", "banner.bmp"},
      {"banner.bmp", "C:\\mods\\torvik", "C:\\mods", "torvik/banner.bmp"},
      {"patch/Torvik", "C:\\mods\\torvik", "C:\\mods\\torvik\\projects", "../patch/Torvik"},
      // Chosen while the project had no file: made relative once it has one.
      {"C:\\mods\\torvik\\banner.bmp", "", "C:\\mods\\torvik", "banner.bmp"},
      {"D:\\art\\banner.bmp", "C:\\mods", "C:\\other", "D:\\art\\banner.bmp"},
      // Typed before the project had a place: taken as it is.
      {"banner.bmp", "", "C:\\mods", "banner.bmp"},
      {"", "C:\\a", "C:\\b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rebase(c.path, c.from, c.to), c.rebased) << c.path << " " << c.from << " " << c.to;
  }
}

TEST(ProjectPathsTest, FolderOfFile) {
  EXPECT_EQ(FolderOfFile("C:\\mods\\torvik\\made.toml"), "C:\\mods\\torvik");
  EXPECT_EQ(FolderOfFile("made.toml"), "");
}

}  // namespace
}  // namespace generator
