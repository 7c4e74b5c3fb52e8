#pragma once
// The fields' own commands: an edit changed, the target list's buttons, the file and
// folder choosers, and the banner's preview.

#include <windows.h>

#include "session.hpp"

namespace generator {

// An edit's text changed: the project changed, the field's old problem goes, a target
// field edits the selected target and the banner field refreshes the preview.
void FieldEdited(HWND window, Session& session, int edit);

void TargetSelected(HWND window, Session& session);
void AddTarget(HWND window, Session& session);
void RemoveTarget(HWND window, Session& session);
// `step` -1 moves the selected target up, +1 down.
void MoveTarget(HWND window, Session& session, int step);

// The choosers behind the "Browse..." buttons; each puts a path relative to the project
// file into its field.
void BrowseTargetFolder(HWND window, Session& session);
// An archive for the selected target's `edit` (its base or its new version).
void BrowseTargetArchive(HWND window, Session& session, int edit);
// A folder holding the selected target's new version.
void BrowseTargetToFolder(HWND window, Session& session);
void BrowseFile(HWND window, Session& session, int browseButton);

// Shows the banner field's picture at its real size when it is one the runner shows;
// otherwise no picture, and the reason under the field once the file exists.
void ShowBanner(HWND window, Session& session);

}  // namespace generator
