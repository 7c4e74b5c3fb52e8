/*
 * Splits edit text into names and joins names back, writing the "\r\n" between them that the split
 * takes off again.
 */
#include "removal_text.hpp"

namespace generator {

std::vector<std::string> RemovalsOfText(std::string_view text) {
  std::vector<std::string> removals;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no '\n' left, npos + 1 would wrap to 0 and the loop would never end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) removals.emplace_back(line);
  }
  return removals;
}

std::string TextOfRemovals(const std::vector<std::string>& removals) {
  std::string text;
  for (const std::string& name : removals) {
    if (!text.empty()) text += "\r\n";
    text += name;
  }
  return text;
}

}  // namespace generator
