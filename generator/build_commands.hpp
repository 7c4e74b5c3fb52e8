#pragma once
// "Build patch..." and "Try it...".

#include <windows.h>

#include "session.hpp"

namespace generator {

// Starts a build: the project checked on the build's thread, then (on BuildWorkDone) the
// runner's name asked and the runner built there.
void BuildRunner(HWND window, Session& session);
// The build's thread has read this many thousandths of the patch files.
void BuildProgress(HWND window, int position);
// The build's thread has ended: its findings shown, and the next step taken.
void BuildWorkDone(HWND window, Session& session);
void TryRunner(HWND window, Session& session);

}  // namespace generator
