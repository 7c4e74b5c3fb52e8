/*
 * Puts a backslash before quotes and backslashes: a\b becomes "a\\b", quotes included.
 */
#include "project_text.hpp"

namespace pbo::testdata {

std::string TomlString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace pbo::testdata
