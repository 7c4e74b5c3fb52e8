// The order a target's files are numbered in when they come from a version's archive, and
// the summary line, as a folder walk and a modder see them.

#include "maker/version_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pbo::maker {
namespace {

// Each list in the order a folder walk gives (each folder's items by pbo::ListedBefore,
// a folder's files right after its name): sorting any permutation must restore it.
TEST(VersionDiff, WalkedBeforeIsTheOrderOfAFolderWalk) {
  const std::vector<std::vector<std::string>> walks = {
      {"T\\a\\x.txt", "T\\a.txt", "T\\B.txt"},
      {"T\\a\\b\\c.txt", "T\\a\\b.txt", "T\\a\\B2\\z.txt", "T\\a-b.txt", "T\\A_c.txt"},
      {"T\\config\\x.p3d", "T\\config.cpp", "T\\Data\\y.paa", "T\\data_extra\\z.paa"},
  };
  for (const std::vector<std::string>& walk : walks) {
    std::vector<std::string> shuffled(walk.rbegin(), walk.rend());
    std::sort(shuffled.begin(), shuffled.end(), WalkedBefore);
    EXPECT_EQ(shuffled, walk);
    for (const std::string& path : walk) EXPECT_FALSE(WalkedBefore(path, path)) << path;
  }
}

TEST(VersionDiff, SummaryLine) {
  EXPECT_EQ(SummaryLine({"Torvik.pbo", 3, 1, 2, 245}),
            "Torvik.pbo: 3 changed, 1 added, 2 removed, 245 unchanged");
}

}  // namespace
}  // namespace pbo::maker
