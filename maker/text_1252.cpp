/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 through one table for 0x80..0x9F; outside
 * that range byte and code point are the same number. Reading the code page cannot fail: UnitOf
 * gives 0 for an unassigned byte and its callers put U+FFFD in its place. Writing it can, as
 * ByteOf has no byte for most characters, and one such character ends the whole conversion with no
 * partial text.
 */
#include "text_1252.hpp"

#include <array>
#include <cstdint>

namespace pbo::maker {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; five of those are unassigned
// (0 here), and no text of ours may use them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t UnitOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

// The code page's byte for a character, or nothing.
std::optional<char> ByteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The euro sign U+20AC sits at index 0 and so becomes 0x80. U+0080..U+009F are not in the table
  // and get no byte.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

// Three bytes are the longest form needed, since the values passed in come from 16-bit units.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `at` must lie inside `text`: the lead byte is read without a check.
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length. C0 80 decodes to 0, below the 0x80 at which two-byte forms start, so it is
  // refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return c;
}

std::optional<std::string> Utf8To1252(std::string_view text, std::string* bad) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const std::optional<char32_t> c = NextUtf8(text, at);
    if (!c) {
      // An empty `bad` tells malformed UTF-8 from a character the code page lacks.
      if (bad) bad->clear();
      return std::nullopt;
    }
    const std::optional<char> mapped = ByteOf(*c);
    if (!mapped) {
      if (bad) *bad = std::string(text.substr(start, at - start));
      return std::nullopt;
    }
    out += *mapped;
  }
  return out;
}

std::string Text1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const char16_t unit = UnitOf(static_cast<unsigned char>(byte));
    // An unassigned byte is shown as the replacement character.
    AppendUtf8(out, unit == 0 && byte != 0 ? char32_t{0xFFFD} : char32_t{unit});
  }
  return out;
}

std::u16string Text1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const char16_t unit = UnitOf(static_cast<unsigned char>(byte));
    out += unit == 0 && byte != 0 ? char16_t{0xFFFD} : unit;
  }
  return out;
}

std::optional<std::string> Utf16To1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t unit : text) {
    // Units are mapped one by one; a surrogate is in neither the direct ranges nor the table, so a
    // pair fails at its first half.
    const std::optional<char> mapped = ByteOf(unit);
    if (!mapped) return std::nullopt;
    out += *mapped;
  }
  return out;
}

}  // namespace pbo::maker
