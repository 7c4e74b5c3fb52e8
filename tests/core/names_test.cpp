// The name rules every part shares: folding, separators, names without their extension,
// the folder order, stored names and the names safe to write below a folder.

#include "core/names.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <string>
#include <string_view>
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
      {"[", "{", false},               // '[' and '{' are 0x20 apart too, but are no letters
      {"\xC9.txt", "\xE9.TXT", true},  // the code page's letters fold as ASCII's do
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true},
      {"\xD7", "\xF7", false},  // multiplication and division sign: no letters
      {"\xDF", "SS", false},    // no capital in the code page, nor two letters for one
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " ~ " << c.b;
    EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same) << c.a << " ~ " << c.b;
  }
}

// Windows' own upper-casing of the code page (CharUpperBuffA, and the file system's
// comparison of the same names), written out pair by pair: lower case, then upper case.
constexpr std::string_view kLower =
    "abcdefghijklmnopqrstuvwxyz"
    "\x9A\x9C\x9E\xFF"
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\xFD\xFE";
constexpr std::string_view kUpper =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\x8A\x8C\x8E\x9F"
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD\xDE";

TEST(Names, EveryByteFoldsAsWindowsUpperCasesTheCodePage) {
  static_assert(kLower.size() == kUpper.size());
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    const std::size_t at = kLower.find(byte);
    const char expected = at == std::string_view::npos ? byte : kUpper[at];
    EXPECT_EQ(static_cast<unsigned char>(FoldCase(byte)), static_cast<unsigned char>(expected))
        << "byte 0x" << std::hex << value;
  }
  // Each pair is one name; a letter and a byte Windows leaves alone never are.
  for (std::size_t i = 0; i < kLower.size(); ++i) {
    const std::string lower(1, kLower[i]);
    const std::string upper(1, kUpper[i]);
    EXPECT_TRUE(SameName("x" + lower, "X" + upper)) << std::hex << int{kLower[i] & 0xFF};
    EXPECT_EQ(FoldedName(lower), FoldedName(upper));
  }
  for (const char alone : std::string_view("\xD7\xF7\xDF\xB5\x83\xAA\xBA")) {
    EXPECT_EQ(FoldCase(alone), alone) << std::hex << int{alone & 0xFF};
  }
}

#ifdef _WIN32
// The table above against Windows itself: each byte read in the code page, upper-cased and
// written back (a capital the code page lacks leaves the byte as it was), and, where the
// system's code page is that one, CharUpperBuffA.
TEST(Names, FoldingAgreesWithTheSystemsUpperCase) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    wchar_t wide = 0;
    ASSERT_EQ(MultiByteToWideChar(1252, 0, &byte, 1, &wide, 1), 1);
    CharUpperBuffW(&wide, 1);
    char upper = byte;
    BOOL lossy = FALSE;
    char back = 0;
    if (WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &wide, 1, &back, 1, nullptr, &lossy) == 1 &&
        !lossy) {
      upper = back;
    }
    EXPECT_EQ(static_cast<unsigned char>(FoldCase(byte)), static_cast<unsigned char>(upper))
        << "byte 0x" << std::hex << value;
    if (GetACP() == 1252) {
      char ansi = byte;
      CharUpperBuffA(&ansi, 1);
      EXPECT_EQ(static_cast<unsigned char>(FoldCase(byte)), static_cast<unsigned char>(ansi))
          << "byte 0x" << std::hex << value;
    }
  }
}
#endif

TEST(Names, FolderOrderIsTheWindowsFileSystemsOrder) {
  std::vector<std::string> names = {"b", "A", "_x", "a", "B", "a_b", "ab", "[c", "Z", "~"};
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return ListedBefore(x, y); });
  // Letters folded to upper case, so "[", "_" and "~" follow "Z"; a prefix comes first;
  // names equal but for case keep a fixed order.
  EXPECT_EQ(names,
            (std::vector<std::string>{"A", "a", "ab", "a_b", "B", "b", "Z", "[c", "_x", "~"}));

  // The code page's letters too: equal names side by side, the upper case first.
  std::vector<std::string> accented = {"\xE9", "\xC9", "\xCA", "\xE0", "\x9A", "\x8A"};
  std::sort(accented.begin(), accented.end(),
            [](const std::string& x, const std::string& y) { return ListedBefore(x, y); });
  EXPECT_EQ(accented, (std::vector<std::string>{"\x8A", "\x9A", "\xE0", "\xC9", "\xE9", "\xCA"}));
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
