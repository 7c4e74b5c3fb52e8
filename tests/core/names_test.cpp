// The name rules every part shares: folding, separators, names without their extension,
// the folder order, stored names and the names safe to write below a folder.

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

TEST(Names, EitherSlashSeparatesFolders) {
  for (const char c : std::string("\\/")) EXPECT_TRUE(IsSeparator(c)) << c;
  for (const char c : std::string(":.|a \0", 6)) EXPECT_FALSE(IsSeparator(c)) << int{c};
}

TEST(Names, WithoutExtensionDropsOnlyTheLastComponentsLastExtension) {
  struct Case {
    const char* path;
    const char* without;
  };
  const Case cases[] = {
      {"Torvik.pbo", "Torvik"},
      {"Torvik.data.pbo", "Torvik.data"},  // only the last extension
      {"Torvik", "Torvik"},                // no dot
      {".pbo", ""},                        // a leading dot is an extension too
      {"Torvik.", "Torvik"},               // a trailing dot ends an empty extension
      {"a..", "a."},
      {"D:\\in\\Torvik.pbo", "D:\\in\\Torvik"},
      {"D:\\in.dir\\Torvik", "D:\\in.dir\\Torvik"},  // a dot in a folder's name is none
      {"/tmp/in.dir/Torvik", "/tmp/in.dir/Torvik"},
      {"D:\\in.dir/Torvik.pbo", "D:\\in.dir/Torvik"},
      {"C:.pbo", "C:"},
      {"a.b:c", "a.b:c"},  // ':' ends a drive, like a separator
      {"C:\\v1.2\\", "C:\\v1.2\\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutExtension(c.path), c.without) << c.path;
}

TEST(Names, StoredNamesUseBackslashesAndKeep255Characters) {
  EXPECT_EQ(StoredName("a/b\\c"), "a\\b\\c");
  const std::string at(255, 'n');
  EXPECT_EQ(StoredName(at), at);
  EXPECT_EQ(StoredName(at + "x"), at);
}

struct NameCase {
  const char* name;
  bool safe;
};

class EntryNameSafety : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameSafety, AcceptsOnlyNamesThatStayInsideTheFolder) {
  EXPECT_EQ(IsSafeEntryName(GetParam().name), GetParam().safe) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameSafety,
    ::testing::Values(
        NameCase{"config.cpp", true}, NameCase{"data\\model.p3d", true},
        NameCase{"a\\b\\c.txt", true}, NameCase{"..a", true}, NameCase{"a..b\\c", true},
        NameCase{"console.txt", true}, NameCase{"com10", true}, NameCase{"", false},
        NameCase{"..", false}, NameCase{"..\\evil.txt", false},
        NameCase{"a\\..\\..\\evil.txt", false}, NameCase{"a\\..", false}, NameCase{".\\a", false},
        NameCase{"...\\a", false}, NameCase{". .\\a", false}, NameCase{"\\evil.txt", false},
        NameCase{"\\\\server\\share\\x", false}, NameCase{"C:\\evil.txt", false},
        NameCase{"C:evil.txt", false}, NameCase{"file.txt:stream", false},
        NameCase{"a\\\\b", false}, NameCase{"a\\", false}, NameCase{"CON", false},
        NameCase{"sub\\nul.txt", false}, NameCase{"Com1.log", false}, NameCase{"lpt9", false},
        NameCase{"a\tb", false}, NameCase{"../evil.txt", false}, NameCase{"/etc/passwd", false},
        // The consoles and the ports written with superscript digits are devices
        // too, in the Windows code page and in UTF-8; other accents are not.
        NameCase{"CONIN$", false}, NameCase{"sub\\conout$.txt", false}, NameCase{"COM\xB9", false},
        NameCase{"lpt\xB3.log", false}, NameCase{"COM\xC2\xB2", false}, NameCase{"COM\xB4", true},
        NameCase{"conin.txt", true}));

}  // namespace
}  // namespace pbo
