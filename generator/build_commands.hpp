#pragma once
// "Build patch..." and "Try it...".

#include <windows.h>

#include "session.hpp"

namespace generator {

void BuildRunner(HWND window, Session& session);
void TryRunner(HWND window, Session& session);

}  // namespace generator
