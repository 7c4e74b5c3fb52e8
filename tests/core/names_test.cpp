// The name rules every part shares: folding, the folder order, stored names.

#include "core/names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pbo {
namespace {

TEST(Names, FoldingIgnoresAsciiCaseAndSeparatorKind) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Config.CPP", "config.cpp", true},
      {"data\\b.txt", "DATA/B.TXT", true},
      {"a_b", "A_B", true},
      {"ab", "abc", false},
      {"[", "{", false},        // '[' and '{' are 0x20 apart too, but are no letters
      {"\xC9", "\xE9", false},  // bytes above 0x7F depend on a code page: left alone
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " ~ " << c.b;
    EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same) << c.a << " ~ " << c.b;
  }
}

TEST(Names, FolderOrderIsTheWindowsFileSystemsOrder) {
  std::vector<std::string> names = {"b", "A", "_x", "a", "B", "a_b", "ab", "[c", "Z", "~"};
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return ListedBefore(x, y); });
  // Letters folded to upper case, so "[", "_" and "~" follow "Z"; a prefix comes first;
  // names equal but for case keep a fixed order.
  EXPECT_EQ(names,
            (std::vector<std::string>{"A", "a", "ab", "a_b", "B", "b", "Z", "[c", "_x", "~"}));
}

TEST(Names, StoredNamesUseBackslashesAndKeep255Characters) {
  EXPECT_EQ(StoredName("a/b\\c"), "a\\b\\c");
  const std::string at(255, 'n');
  EXPECT_EQ(StoredName(at), at);
  EXPECT_EQ(StoredName(at + "x"), at);
}

}  // namespace
}  // namespace pbo
