#pragma once
// The generator's one window: the whole patch in fields, its file commands, building and
// trying the runner. A modeless dialog; lParam of its creation is the Session it edits.

#include <windows.h>

namespace generator {

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace generator
