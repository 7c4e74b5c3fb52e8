// The version a project gives: what is taken and the numbers it stands for.

#include "maker/version_text.hpp"

#include <gtest/gtest.h>

namespace pbo::maker {
namespace {

TEST(VersionText, TakesOneToFourNumbersOfSixteenBits) {
  using Numbers = std::array<std::uint16_t, 4>;
  // Missing parts count as zero and leading zeros carry no weight, so "1.04" and "1.4" both give
  // {1, 4, 0, 0}.
  const struct {
    const char* text;
    Numbers numbers;
  } taken[] = {
      {"1", {1, 0, 0, 0}},   {"1.04", {1, 4, 0, 0}},
      {"1.4", {1, 4, 0, 0}}, {"2.0.13.65535", {2, 0, 13, 65535}},
      {"0.0", {0, 0, 0, 0}}, {"0000000000000000007.1", {7, 1, 0, 0}},
  };
  for (const auto& row : taken) {
    const std::optional<Numbers> numbers = VersionNumbers(row.text);
    ASSERT_TRUE(numbers.has_value()) << row.text;
    EXPECT_EQ(*numbers, row.numbers) << row.text;
  }
  // Empty parts, a fifth part, signs, spaces and letters are refused whole, not trimmed. 65536 is
  // one past sixteen bits; 4294967297 is 2^32 + 1, which would pass as 1 if 32-bit arithmetic
  // wrapped.
  for (const char* refused : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "65536", "1.99999", "v1.04",
                              "1.04b", "1,04", " 1", "1 ", "-1", "+1", "4294967297"}) {
    EXPECT_FALSE(VersionNumbers(refused).has_value()) << '"' << refused << '"';
  }
}

}  // namespace
}  // namespace pbo::maker
