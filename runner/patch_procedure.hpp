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
// folders are gone when the run ends, whichever way it ends. Every patch file's bytes are
// checked against the manifest's digest before any is written (a mismatch is code 1). Each
// unpacked target is judged before it changes: already patched (a status, nothing packed)
// or another version than the patch was made for (a box naming the differences, nothing
// packed); else the payload is laid over, the removals taken out and the tree packed. A run
// that leaves some target neither patched nor already patched ends with one box listing
// every target's outcome.
void ApplyPatch(HWND mainWindow, const RunnerFolders& folders);

}  // namespace runner
