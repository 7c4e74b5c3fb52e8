// A test instrument loaded into patch.exe by a thread hook of the driver (WH_CALLWNDPROC):
// it records every text the main window's status label is given, in order, into the
// file named by PBO_SPY_LOG, so that a driver sees even the stages that pass too fast to
// be read from outside. When PBO_SPY_PAUSE_AT names the start of a status text, the
// runner's thread waits at the first such text (before the label shows it) until the
// driver lets it go on: this makes "during the library call" a fixed point for a test.
//
// Reached and resumed through the named events kSpyReachedEvent and kSpyResumeEvent.

#include <windows.h>

#include <cstring>
#include <string>

#include "spy_protocol.hpp"

namespace {

// Only the first matching status text holds the runner.
bool g_paused = false;

std::string Environment(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return (length > 0 && length < sizeof(value)) ? std::string(value, length) : std::string();
}

bool IsStatusLabel(HWND window) {
  return GetDlgCtrlID(window) == spy::kStatusLabelId &&
         GetDlgItem(GetParent(window), spy::kApplyButtonId) != nullptr;
}

void AppendLine(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string line = text + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

void PauseIfAsked(const std::string& text) {
  const std::string pauseAt = Environment(spy::kPauseVariable);
  if (g_paused || pauseAt.empty() || text.rfind(pauseAt, 0) != 0) return;
  g_paused = true;
  HANDLE reached = OpenEventA(EVENT_MODIFY_STATE, FALSE, spy::kSpyReachedEvent);
  HANDLE resume = OpenEventA(SYNCHRONIZE, FALSE, spy::kSpyResumeEvent);
  if (reached != nullptr) SetEvent(reached);
  if (resume != nullptr) WaitForSingleObject(resume, spy::kPauseLimitMs);
  if (reached != nullptr) CloseHandle(reached);
  if (resume != nullptr) CloseHandle(resume);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    SpyCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (call->message == WM_SETTEXT && call->lParam != 0 && IsStatusLabel(call->hwnd)) {
      const std::string text(reinterpret_cast<const char*>(call->lParam));
      const std::string log = Environment(spy::kLogVariable);
      if (!log.empty()) AppendLine(log, text);
      PauseIfAsked(text);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
