/*
 * Supplies the Win32 implementation behind the FileSystem interface, owned solely by the caller.
 */
#include "platform/win32/win32_file_system.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return std::make_unique<win32::Win32FileSystem>();
}

}  // namespace pbo::tool
