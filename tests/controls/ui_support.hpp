#pragma once
// Helpers for tests that drive real windows: a visible host window, message pumping,
// reading back painted pixels, and counting the process's threads and handles.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ctl {

// Handles the calling thread's messages (sent ones included) for `ms` milliseconds.
void PumpFor(DWORD ms);

// Handles messages until `done` holds or `timeout_ms` has passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms);

// A visible top-level window at a fixed place on the display, hosting controls under test.
class HostWindow {
 public:
  HostWindow(int x, int y, int width, int height);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow();

  HWND get() const { return window_; }
  void Destroy();

 private:
  HWND window_ = nullptr;
};

// Pixels of a window's client area as painted, row by row from the top.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;

  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool AllEqual(COLORREF colour) const;
  // First and last row holding a pixel other than `background`; {-1, -1} for none.
  std::pair<int, int> RowsDifferentFrom(COLORREF background) const;
  // First and last column holding a pixel for which `is_ink` holds; {-1, -1} for none.
  std::pair<int, int> ColumnsWhere(const std::function<bool(COLORREF)>& is_ink) const;
  // Longest horizontal run of pixels for which `is_ink` holds, over all rows.
  int LongestRunWhere(const std::function<bool(COLORREF)>& is_ink) const;
  bool AnyWhere(const std::function<bool(COLORREF)>& is_ink) const;
  // Writes a 24-bit BMP; false on failure.
  bool SaveBmp(const std::string& path) const;
};

Capture CaptureClient(HWND window);

// Folder of the running test program, ending in a backslash.
std::string ProgramFolder();
// Folder for screenshots under the build tree, made if missing.
std::string ShotFolder();

size_t CountProcessThreads();
// Kernel handles of the process, or -1 where the system does not report them.
long CountKernelHandles();
// GDI objects of the process, or -1 where the system does not report them.
long CountGdiObjects();

}  // namespace ctl
