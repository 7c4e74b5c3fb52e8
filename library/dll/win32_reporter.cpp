#include "win32_reporter.hpp"

#include <commctrl.h>

#include "reporter.hpp"

namespace pbo::dll {

void Win32Reporter::SetProgressRange(std::int32_t low, std::int32_t high) {
  if (progressBar_ == nullptr) return;
  // The bar takes both bounds in one 32-bit lParam, each cut to 16 bits.
  SendMessageA(progressBar_, PBM_SETRANGE, 0, static_cast<LPARAM>(PackProgressRange(low, high)));
}

void Win32Reporter::SetProgressPos(std::int32_t position) {
  if (progressBar_ == nullptr) return;
  // The position travels as the bar's 32-bit signed value in wParam.
  SendMessageA(progressBar_, PBM_SETPOS, static_cast<WPARAM>(static_cast<UINT>(position)), 0);
}

void Win32Reporter::SetLabelText(const std::string& text) {
  if (percentLabel_ == nullptr) return;
  SendMessageA(percentLabel_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool Win32Reporter::PumpMessages() {
  // Every bar position and label text has been sent by now (the controls paint them as
  // they come); only the caller's own windows wait for the next drain.
  if (!pacer_.Due(GetTickCount())) return false;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    // Deliberate: a quit request that arrives while the library works is taken off the
    // queue and dropped. The work is never cut short, and the caller's own message loop
    // does not see the request either.
    if (message.message == WM_QUIT) return true;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

void Win32Reporter::ShowError(const std::string& text) {
  MessageBoxA(owner_, text.c_str(), kErrorCaption, MB_OK);
}

}  // namespace pbo::dll
