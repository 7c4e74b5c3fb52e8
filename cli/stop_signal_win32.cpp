#include <windows.h>

#include "stop_signal.hpp"

namespace pbo::tool {

namespace {

// Closing the console window, logging off or shutting down ends the process once the
// handler returns, or after about five seconds whatever it does: the handler holds the
// process for the cleanup, up to a little less than that.
constexpr DWORD kCleanupWaitMs = 4500;
constexpr DWORD kCleanupPollMs = 20;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestStop(StopKind::kInterrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RequestStop(StopKind::kTerminate);
      for (DWORD waited = 0; waited < kCleanupWaitMs && !CleanupIsFinished();
           waited += kCleanupPollMs) {
        Sleep(kCleanupPollMs);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallStopHandlers() noexcept {
  (void)SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace pbo::tool
