#pragma once
// The runner's one job: bring the payload out, and for every target archive let the
// user locate it, unpack it, lay the payload's files over it and pack it back.

#include <windows.h>

#include "folders.hpp"

namespace runner {

// Runs a whole patch in `folders` with the main window as owner of every dialog and box;
// returns when the run is over. Tells each stage in the status label and each failure in
// a box; folders the system could not name and a payload manifest that cannot be read fail
// the run with code 1, and a folder that no 8-bit path reaches fails it with a box naming
// that folder. The targets and the patch files are the manifest's, read for every run; a
// manifest or patch file in more than one language is a manifest that cannot be read. A
// copy is trusted only once every patch file is read back at its place; the temporary
// folders are gone when the run ends, whichever way it ends.
void ApplyPatch(HWND mainWindow, const RunnerFolders& folders);

}  // namespace runner
