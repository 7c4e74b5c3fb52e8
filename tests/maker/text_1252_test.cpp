// Texts between UTF-8, the runner's 8-bit code page and UTF-16.

#include "maker/text_1252.hpp"

#include <gtest/gtest.h>

namespace pbo::maker {
namespace {

struct Convertible {
  const char* utf8;
  const char* local;
  std::u16string utf16;
};

const Convertible kConvertible[] = {
    {"Torvik 1.05", "Torvik 1.05", u"Torvik 1.05"},
    {"Patch f\xC3\xBCr Torvik", "Patch f\xFCr Torvik", u"Patch f\u00FCr Torvik"},
    {"\xE2\x82\xAC 5", "\x80 5", u"\u20AC 5"},          // the euro sign, in 0x80..0x9F
    {"\xC5\xB8\xC3\xBF", "\x9F\xFF", u"\u0178\u00FF"},  // the last of each range
    {"\xE2\x80\x94 \xE2\x84\xA2", "\x97 \x99", u"\u2014 \u2122"},
};

TEST(Text1252, ConvertsEveryCharacterOfTheCodePageBothWays) {
  for (const Convertible& row : kConvertible) {
    SCOPED_TRACE(row.utf8);
    EXPECT_EQ(Utf8To1252(row.utf8), std::optional<std::string>(row.local));
    EXPECT_EQ(Text1252ToUtf8(row.local), row.utf8);
    EXPECT_EQ(Text1252ToUtf16(row.local), row.utf16);
    EXPECT_EQ(Utf16To1252(row.utf16), std::optional<std::string>(row.local));
  }
}

TEST(Text1252, EveryByteOfTheCodePageRoundTripsThroughUtf8) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string local(1, static_cast<char>(byte));
    const std::string utf8 = Text1252ToUtf8(local);
    // The five bytes the code page leaves unassigned come back as the replacement character,
    // which has no byte: they are never written by us.
    const bool unassigned =
        byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    EXPECT_EQ(Utf8To1252(utf8).has_value(), !unassigned) << byte;
    if (!unassigned) EXPECT_EQ(*Utf8To1252(utf8), local) << byte;
  }
}

struct Refused {
  const char* what;
  std::string utf8;
  std::string bad;  // the character named, empty for malformed text
};

const Refused kRefused[] = {
    {"a snowman", "Patch \xE2\x98\x83!", "\xE2\x98\x83"},
    {"a letter of another script", "\xD0\x96", "\xD0\x96"},
    {"an emoji (four bytes)", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"a Latin-1 byte, not UTF-8", "caf\xE9", ""},
    {"a cut sequence", "\xC3", ""},
    {"an overlong slash", "\xC0\xAF", ""},
    {"a surrogate", "\xED\xA0\x80", ""},
    {"past the last character", "\xF4\x90\x80\x80", ""},
};

TEST(Text1252, RefusesWhatTheCodePageCannotHoldNamingTheCharacter) {
  for (const Refused& row : kRefused) {
    SCOPED_TRACE(row.what);
    std::string bad = "unchanged";
    EXPECT_FALSE(Utf8To1252(row.utf8, &bad).has_value());
    EXPECT_EQ(bad, row.bad);
  }
  EXPECT_FALSE(Utf16To1252(u"\u0416").has_value());
}

}  // namespace
}  // namespace pbo::maker
