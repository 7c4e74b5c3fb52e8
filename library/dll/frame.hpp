#pragma once
// What the three working exports share: turning the caller's arguments into the
// operations' terms, reporting to the caller's windows, and keeping every failure inside
// the call.

#include <windows.h>

#include <string>

#include "ops/status.hpp"
#include "platform/platform.hpp"

namespace pbo::dll {

// The operations' signature: UnpackArchive, PackStored and PackCompressed.
using Operation = Status (*)(FileSystem&, const std::string&, const std::string&,
                             OperationObserver&);

// Runs `operation` over the Win32 platform, its reports going to the caller's windows and
// its failure to an error box. A null text is taken as empty. Every exception stops at
// this frame: it becomes an error box owned by `owner` and the result false.
bool RunOperation(Operation operation, HWND owner, const char* source, const char* destination,
                  HWND progressBar, HWND percentLabel) noexcept;

}  // namespace pbo::dll
