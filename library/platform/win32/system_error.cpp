/*
 * Turns Win32 error codes into message text for failed results.
 */
#include "system_error.hpp"

#include <array>

namespace pbo::win32 {

std::string SystemErrorText(DWORD error) {
  std::array<char, 512> buffer{};
  // No arguments are passed, so inserts like %1 must stay unexpanded; a failure, even from an
  // overlong message, gives length 0.
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  std::string text(buffer.data(), length);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

// Call it straight after the failure, before another system call replaces the code.
IoResult LastErrorResult() {
  return IoResult::Failed(SystemErrorText(GetLastError()));
}

}  // namespace pbo::win32
