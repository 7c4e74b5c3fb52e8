#pragma once
// Small window helpers of the runner.

#include <windows.h>

#include <string>

namespace runner {

// Replaces the window's text (WM_SETTEXT).
void SetLabelText(HWND window, const std::string& text);

// Enables the dialog's control `id` when `enable` is true, disables it otherwise.
void EnableControl(HWND dialog, int id, bool enable);

// The runner's error box: topmost, OK only, the icon resource `iconId` of the program
// that owns `owner`. Returns the button pressed.
int ShowErrorBox(HWND owner, const std::string& caption, const std::string& text, int iconId);

// The same box for a text that may hold characters outside the code page (a folder's
// name as the system gives it).
int ShowErrorBox(HWND owner, const std::wstring& caption, const std::wstring& text, int iconId);

}  // namespace runner
