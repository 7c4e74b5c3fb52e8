#pragma once
// Files dropped on the window: a project file opens as File > Open opens it; anything else
// is named in the summary line and changes nothing.

#include <windows.h>

#include <shellapi.h>

#include "session.hpp"

namespace generator {

// Takes the drop `drop` (and frees it, as its receiver must).
void FilesDropped(HWND window, Session& session, HDROP drop);

}  // namespace generator
