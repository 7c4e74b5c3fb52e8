#pragma once
// The system's own explanation of a failed call, for the text of an error box.

#include <windows.h>

#include <string>

#include "platform/platform.hpp"

namespace pbo::win32 {

// The message text of `error` in the system's language without its trailing line break,
// or "error N" when the system has none. Never empty.
std::string SystemErrorText(DWORD error);

// A failed IoResult for the calling thread's last error.
IoResult LastErrorResult();

}  // namespace pbo::win32
