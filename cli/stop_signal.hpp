#pragma once
// Stops asked for from outside the tool: Ctrl-C and SIGTERM on POSIX systems; Ctrl-C,
// Ctrl-Break and closing the console window on Windows. A handler only records the
// request. The running command notices it (ToolObserver::StopRequested, or by asking
// StopRequested itself), lets the operation roll back, removes its temporary files and
// returns; main then exits with StopExitCode.
//
// Only the first request counts: a second Ctrl-C while the tool cleans up is recorded as
// nothing, so the cleanup is never cut short (SIGKILL still is).

#include <string_view>

namespace pbo::tool {

enum class StopKind {
  kNone,
  kInterrupt,  // SIGINT, Ctrl-C, Ctrl-Break: exit 130
  kTerminate,  // SIGTERM, the console window closed, logoff, shutdown: exit 143
};

inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it
inline constexpr int kExitTerminated = 143;   // 128 + SIGTERM

// Installs the handlers for the rest of the process. A signal the tool was started with
// ignored (the SIGINT of a background job) stays ignored.
void InstallStopHandlers() noexcept;

// Records a stop as the handlers do; the first one recorded stays. Safe in a signal
// handler.
void RequestStop(StopKind kind) noexcept;
StopKind RequestedStop() noexcept;
inline bool StopRequested() noexcept {
  return RequestedStop() != StopKind::kNone;
}
int StopExitCode() noexcept;

// "pbo: PATH: WHAT" for a stop, remembered so that main adds no second line.
void ReportStop(std::string_view path, std::string_view what);
bool StopReported() noexcept;

// The tool has cleaned up and is about to exit: a handler holding the process open for
// that (a console window being closed) may let it end.
void CleanupFinished() noexcept;
bool CleanupIsFinished() noexcept;

}  // namespace pbo::tool
