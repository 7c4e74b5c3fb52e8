#pragma once
// TAboutScroller: a child window that shows a word-wrapped, centred text rising from its
// bottom edge to its top edge, over and over. A worker thread of its own advances the
// scroll offset and asks the window to repaint; the window takes no mouse input.
//
// All windows of the class share one state record, so at most one may exist at a time;
// creating a second one while another exists fails (WM_CREATE returns -1).

#include <windows.h>

#include "Quarn_AboutScrollerMessages.h"

inline constexpr char kAboutScrollerClassName[] = "TAboutScroller";

// Registers the class over the system's "STATIC" class information. The program calls it
// once at start, before any dialog names the class; the result may be ignored, as then
// the dialog simply fails to create the control.
bool RegisterAboutScroller();

// Unregisters the class at program end, once no window of it is left.
void UnregisterAboutScroller();
