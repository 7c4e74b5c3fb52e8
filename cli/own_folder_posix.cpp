/*
 * Reads the /proc/self/exe link and drops its last component to get the program's folder.
 */
#include <unistd.h>

#include <algorithm>
#include <string>

#include "own_folder.hpp"

namespace pbo::tool {

std::string OwnFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink does not report truncation, so a completely filled buffer counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace pbo::tool
