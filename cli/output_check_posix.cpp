/*
 * One stat call, which follows links, says what a path leads to, so all names of one file give
 * equal identities.
 */
#include <sys/stat.h>

#include "output_check.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace pbo::tool {

PathTarget Examine(const std::string& path) {
  struct stat info {};
  // Any failure, not just a missing file, returns kNothing without an identity.
  if (::stat(ToNativePath(path).c_str(), &info) != 0) return {};
  PathTarget target;
  target.kind = S_ISREG(info.st_mode)   ? PathKind::kFile
                : S_ISDIR(info.st_mode) ? PathKind::kFolder
                                        : PathKind::kSpecial;
  target.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                 static_cast<std::uint64_t>(info.st_ino)};
  return target;
}

}  // namespace pbo::tool
