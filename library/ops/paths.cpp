/*
 * Builds archive and folder paths as plain text, without asking the file system whether anything
 * exists.
 */
#include "paths.hpp"

namespace pbo {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder gets the separator too: joining "" and "a" gives "\a".
  if (path.empty() || !IsSeparator(path.back())) path += '\\';
  path += name;
  return path;
}

std::string_view WithoutTrailingSeparator(std::string_view path) noexcept {
  if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return path;
}

std::string_view LastComponent(std::string_view path) noexcept {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string PackedArchivePath(std::string_view folder, std::string_view destination) {
  const std::string_view root = WithoutTrailingSeparator(folder);
  if (destination.empty()) return std::string(root) + ".pbo";
  return JoinPath(destination, std::string(LastComponent(root)) + ".pbo");
}

std::string UnpackedFolderPath(std::string_view archive, std::string_view destination) {
  if (destination.empty()) return std::string(WithoutExtension(archive));
  return JoinPath(destination, WithoutExtension(LastComponent(archive)));
}

}  // namespace pbo
