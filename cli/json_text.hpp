#pragma once
// A JSON string literal for 8-bit text. Bytes above 127 are taken as the Latin-1
// characters they are in the archives' code page, so the output is always valid UTF-8.

#include <string>
#include <string_view>

namespace pbo::tool {

std::string JsonString(std::string_view text);

}  // namespace pbo::tool
