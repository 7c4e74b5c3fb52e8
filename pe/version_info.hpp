#pragma once
// A program's version details (the version resource): the numbers the system compares and
// the texts a file's properties show. Written here from their fields; the program never
// reads its own, so there is no reader.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pbo::pe {

inline constexpr std::uint16_t kTypeVersion = 16;
// The one name a program's version resource goes by.
inline constexpr std::uint16_t kVersionResourceId = 1;
// The texts are written as UTF-16, which the translation records as code page 1200.
inline constexpr std::uint16_t kVersionTextCodePage = 1200;

struct VersionDetails {
  std::array<std::uint16_t, 4> fileVersion{};     // 1.4.0.0: most significant first
  std::array<std::uint16_t, 4> productVersion{};  //
  std::uint16_t language = 0;                     // of the texts and the translation
  // (key, value) in the order written: "FileDescription", "ProductName", ...
  std::vector<std::pair<std::u16string, std::u16string>> texts;
};

// The resource's bytes: the fixed part (the numbers, an application for 32-bit Windows),
// one table of the texts for `language` in code page 1200, and the one translation.
// Nothing with `error` set when a key or a value holds a NUL (it would end the text early)
// or the whole would not fit the format's 16-bit lengths.
std::optional<std::vector<std::uint8_t>> WriteVersionDetails(const VersionDetails& details,
                                                             std::string& error);

}  // namespace pbo::pe
