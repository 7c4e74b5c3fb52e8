#pragma once
// Direct access to the shared scroll offset, for tests and diagnostics that need a frame
// at a known offset. The worker keeps advancing it while its window exists; set the
// delay high with ASM_SETDELAY first for a stable value.

#include <windows.h>

LONG AboutScrollerOffset();
void SetAboutScrollerOffset(LONG offset);
