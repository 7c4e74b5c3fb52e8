#pragma once
// Whole files as bytes, for the tests of every build (plain C files, so the same under
// Wine); each test folder decides what a file it cannot use means to it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pbo::testdata {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text);

// Nothing (read) or false (write) when the file cannot be used.
std::optional<Bytes> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pbo::testdata
