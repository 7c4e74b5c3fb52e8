/*
 * Cuts paths at one shared boundary, so the folder part and the file name joined again give the
 * original text, and judges a chosen archive by its name and length. Only the text counts; no file
 * is looked at.
 */
#include "patch_paths.hpp"

namespace runner {
namespace {

// Index just past the last separator: 5 for "C:\a\b.pbo", 2 for "C:b.pbo", 0 when there is none.
std::size_t FolderEnd(std::string_view path) {
  const std::size_t last = path.find_last_of("\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace

std::string FolderPartOf(std::string_view path) {
  return std::string(path.substr(0, FolderEnd(path)));
}

std::string FileNamePartOf(std::string_view path) {
  return std::string(path.substr(FolderEnd(path)));
}

std::string BuildFilter(std::string_view name) {
  std::string filter;
  filter.append(name).push_back('\0');
  filter.append(name).push_back('\0');
  filter.push_back('\0');
  return filter;
}

std::optional<std::string> CheckChosenArchive(std::string_view chosen, std::string_view target) {
  const std::string targetText(target);
  // File names compare as the system compares them: letter case aside.
  if (!pbo::SameName(FileNamePartOf(chosen), target)) {
    return "The chosen file is not " + targetText + ":\r\n" + std::string(chosen) +
           "\r\nOnly a file named " + targetText + " can be patched.";
  }
  // Exactly 255 characters still pass. A wrong name is reported first, however long the path.
  if (chosen.size() > kMaxArchivePathLength) {
    return "The path of the chosen file is longer than 255 characters:\r\n" + std::string(chosen) +
           "\r\nMove " + targetText + " to a shorter path and try again.";
  }
  return std::nullopt;
}

}  // namespace runner
