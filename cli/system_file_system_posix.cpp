/*
 * Supplies the POSIX implementation behind the FileSystem interface, owned solely by the caller.
 */
#include "platform/posix/posix_file_system.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace pbo::tool
