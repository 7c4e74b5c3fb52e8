#include "frame.hpp"

#include <new>

#include "platform/win32/win32_file_system.hpp"
#include "reporting.hpp"
#include "win32_reporter.hpp"

namespace pbo::dll {
namespace {

std::string TextOrEmpty(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

// The last resort when an operation could not finish by its own means. The box itself
// allocates nothing, so it can still be shown when memory is what ran out.
void ShowUnexpectedFailure(HWND owner, const char* text) noexcept {
  MessageBoxA(owner, text, kErrorCaption, MB_OK);
}

}  // namespace

bool RunOperation(Operation operation, HWND owner, const char* source, const char* destination,
                  HWND progressBar, HWND percentLabel) noexcept {
  try {
    win32::Win32FileSystem fileSystem;
    Win32Reporter reporter(owner, progressBar, percentLabel);
    ReportingObserver observer(reporter);
    const Status status =
        operation(fileSystem, TextOrEmpty(source), TextOrEmpty(destination), observer);
    return ReportResult(reporter, status, observer.unshownEntries());
  } catch (const std::bad_alloc&) {
    ShowUnexpectedFailure(owner, "Not enough memory to finish the work.");
  } catch (...) {
    ShowUnexpectedFailure(owner, "The work stopped on an unexpected error.");
  }
  return false;
}

}  // namespace pbo::dll
