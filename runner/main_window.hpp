#pragma once

#include <windows.h>

namespace runner {

// The main window's dialog procedure. The dialog's creation parameter (the lParam of
// WM_INITDIALOG) is the RunnerFolders record every run works in; it must outlive the
// window. Returns 0 for every message, so the system's default dialog handling stays in
// force.
INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace runner
