#pragma once
// The runner's one job: bring the payload out, and for every target archive let the
// user locate it, unpack it, lay the payload's files over it and pack it back.

#include <windows.h>

namespace runner {

// Runs a whole patch with the main window as owner of every dialog and box; returns
// when the run is over. Tells each stage in the status label and each failure in a box.
void ApplyPatch(HWND mainWindow);

}  // namespace runner
