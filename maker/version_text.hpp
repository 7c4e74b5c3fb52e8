#pragma once
// A patch's version as its project gives it ("1.04"): one to four numbers separated by
// dots, each at most 65535, which is what a program's version details can hold.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pbo::maker {

// The four numbers of a version text, missing ones 0 ("1.04" is 1.4.0.0); nothing when the
// text is not such a version. Leading zeros only say how the number is written.
std::optional<std::array<std::uint16_t, 4>> VersionNumbers(std::string_view text);

}  // namespace pbo::maker
