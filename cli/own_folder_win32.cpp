/*
 * Gets the running program's full path from Windows, doubling the buffer until it fits, then cuts
 * it at the last separator.
 */
#include <windows.h>

#include <string>

#include "own_folder.hpp"

namespace pbo::tool {

std::string OwnFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A truncated path returns the whole buffer size, so equality means retry.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace pbo::tool
