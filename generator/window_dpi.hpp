#pragma once
// The dots per inch a window is drawn at: what its own pixel sizes scale by (96 is 100%).

#include <windows.h>

namespace generator {

inline constexpr UINT kBaseDpi = 96;

// The window's own scale where the system keeps one per monitor; else the screen's.
UINT WindowDpi(HWND window);

// `pixels` at 96 DPI as many pixels at `dpi`.
int ScaledPixels(int pixels, UINT dpi);

}  // namespace generator
