#pragma once
// New, Open, Save and Save as, and the question before unsaved changes are dropped.

#include <windows.h>

#include <string>

#include "session.hpp"

namespace generator {

// The folder of the project's file, which its paths are relative to (UTF-8); empty for a
// project never saved.
std::string ProjectFolder(const Session& session);

// Shows the session's project name and whether it changed in the window's caption.
void ShowCaption(HWND window, const Session& session);

// Marks the project changed (or not) and updates the caption.
void MarkChanged(HWND window, Session& session, bool changed);

// With unsaved changes asks Save / Don't save / Cancel; true when the project may be
// dropped (saved, or its changes given up).
bool MayDropProject(HWND window, Session& session);

void NewProject(HWND window, Session& session);
void OpenProject(HWND window, Session& session);
// False when nothing was saved (cancelled or failed; a failure is shown).
bool SaveProject(HWND window, Session& session);
bool SaveProjectAs(HWND window, Session& session);

}  // namespace generator
