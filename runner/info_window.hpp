#pragma once

#include <windows.h>

namespace runner {

// The information window's dialog procedure: the payload's description scrolling green
// on black, the credit lines and the link. The dialog's creation parameter is the link's
// address (a const char*, or null for a link that opens nothing); the text must outlive
// the window. Returns 0 for every message.
INT_PTR CALLBACK InfoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace runner
