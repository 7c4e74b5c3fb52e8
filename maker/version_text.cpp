/*
 * Parses a dotted version from left to right, refusing an empty part, a fifth part or any other
 * character.
 */
#include "version_text.hpp"

namespace pbo::maker {

std::optional<std::array<std::uint16_t, 4>> VersionNumbers(std::string_view text) {
  std::array<std::uint16_t, 4> numbers{};
  std::size_t part = 0;
  std::size_t i = 0;
  while (true) {
    if (part == numbers.size()) return std::nullopt;
    std::uint32_t value = 0;
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
      // Checked at each digit, so `value` reaches at most 65535 * 10 + 9 and cannot wrap.
      if (value > 0xFFFF) return std::nullopt;
      ++i;
    }
    if (i == start) return std::nullopt;
    numbers[part++] = static_cast<std::uint16_t>(value);
    if (i == text.size()) return numbers;
    if (text[i] != '.') return std::nullopt;
    ++i;
  }
}

}  // namespace pbo::maker
