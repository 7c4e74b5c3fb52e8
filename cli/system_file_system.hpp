#pragma once
// The platform implementation the tool runs on: POSIX or Win32.

#include <memory>

#include "platform/platform.hpp"

namespace pbo::tool {

std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace pbo::tool
