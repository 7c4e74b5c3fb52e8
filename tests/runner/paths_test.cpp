// The path rules of a patch run: plain concatenation, "\" and ":" both end a folder.

#include <gtest/gtest.h>

#include <string>

#include "patch_paths.hpp"

namespace runner {
namespace {

// Checks the path helpers and the test of a chosen archive using fixed strings alone, with no file
// touched. Each row pairs a path with its expected parts, where folder plus fileName gives back
// path, and base is path without the file name's last extension.
struct PathCase {
  const char* path;
  const char* folder;
  const char* fileName;
  const char* base;
};

TEST(PathParts, SplitAtTheLastBackslashOrColon) {
  const PathCase cases[] = {
      {"Torvik.pbo", "", "Torvik.pbo", "Torvik"},
      {"C:\\Game\\AddOns\\Torvik.pbo", "C:\\Game\\AddOns\\", "Torvik.pbo",
       "C:\\Game\\AddOns\\Torvik"},
      {"C:Torvik.pbo", "C:", "Torvik.pbo", "C:Torvik"},
      // A dot in a folder name is no extension of the file.
      {"C:\\v1.2\\Torvik", "C:\\v1.2\\", "Torvik", "C:\\v1.2\\Torvik"},
      {"a.b.pbo", "", "a.b.pbo", "a.b"},
      {"C:\\Game\\", "C:\\Game\\", "", "C:\\Game\\"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(FolderPartOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNamePartOf(c.path), c.fileName) << c.path;
    EXPECT_EQ(BaseNameOf(c.path), c.base) << c.path;
  }
}

TEST(Filter, IsTheNameTwiceClosedByADoubleNul) {
  // The length is given because a plain literal would end at the first NUL: 10 + 1 + 10 + 1 + 1 =
  // 23 characters.
  EXPECT_EQ(BuildFilter("Torvik.pbo"), std::string("Torvik.pbo\0Torvik.pbo\0\0", 23));
}

TEST(ChosenArchive, OfTheTargetsNameInAnyCaseIsAccepted) {
  // An empty optional means accepted; a refusal carries its message.
  EXPECT_FALSE(CheckChosenArchive("C:\\Game\\AddOns\\Torvik.pbo", "Torvik.pbo").has_value());
  EXPECT_FALSE(CheckChosenArchive("C:\\Game\\AddOns\\torvik.PBO", "Torvik.pbo").has_value());
}

TEST(ChosenArchive, OfAnotherNameIsRefusedNamingBoth) {
  const auto refusal = CheckChosenArchive("C:\\Game\\AddOns\\Other.pbo", "Torvik.pbo");
  // Must be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("Torvik.pbo"), std::string::npos);
  EXPECT_NE(refusal->find("C:\\Game\\AddOns\\Other.pbo"), std::string::npos);
  // A name that only starts like the target is another name.
  EXPECT_TRUE(CheckChosenArchive("C:\\Torvik.pbo.old", "Torvik.pbo").has_value());
}

TEST(ChosenArchive, LongerThanTheLibrarysLimitIsRefused) {
  // "C:\" takes 3 characters and "\Torvik.pbo" 11, so 14 fewer filler letters land exactly on the
  // limit, which is still accepted.
  const std::string atLimit =
      "C:\\" + std::string(kMaxArchivePathLength - 14, 'd') + "\\Torvik.pbo";
  ASSERT_EQ(atLimit.size(), kMaxArchivePathLength);
  EXPECT_FALSE(CheckChosenArchive(atLimit, "Torvik.pbo").has_value());
  // One more filler letter makes the path one too long; the file name still matches, so only the
  // length can cause the refusal.
  const std::string beyond = "C:\\" + std::string(kMaxArchivePathLength - 13, 'd') + "\\Torvik.pbo";
  const auto refusal = CheckChosenArchive(beyond, "Torvik.pbo");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("255"), std::string::npos);
}

}  // namespace
}  // namespace runner
