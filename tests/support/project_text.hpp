#pragma once
// Pieces of a patch project file (TOML) as the tests write them.

#include <string>

namespace pbo::testdata {

// A TOML basic string of `text`, quotes included; the tests' texts hold no control
// characters.
std::string TomlString(const std::string& text);

}  // namespace pbo::testdata
