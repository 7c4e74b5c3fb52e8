#pragma once
// Texts between UTF-8 (project files, the terminal) and the 8-bit Windows-1252 code page
// the runner's ANSI calls use, and UTF-16 (dialog templates).

#include <optional>
#include <string>
#include <string_view>

namespace pbo::maker {

// The Windows-1252 form of UTF-8 `text`; nothing when it is not valid UTF-8 or holds a
// character the code page lacks (`bad`, when given, receives that character in UTF-8).
// The UTF-8 character at `at`, advancing `at` past it; nothing (and `at` unchanged) for a
// malformed sequence, an overlong form, a surrogate or a code point past U+10FFFF.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at);

std::optional<std::string> Utf8To1252(std::string_view text, std::string* bad = nullptr);
std::string Text1252ToUtf8(std::string_view text);
std::u16string Text1252ToUtf16(std::string_view text);
std::optional<std::string> Utf16To1252(std::u16string_view text);

}  // namespace pbo::maker
