#pragma once
// New, Open, Save and Save as, and the question before unsaved changes are dropped.

#include <windows.h>

#include <string>

#include "session.hpp"

namespace generator {

// The folder of the project's file, which its paths are relative to (UTF-8); empty for a
// project never saved.
std::string ProjectFolder(const Session& session);

// Where a chooser starts: the project's folder; for an untitled project the folder last
// chosen in, else the current folder.
std::wstring StartFolder(const Session& session);

// Remembers where `chosen` was taken from (its folder; a folder itself when `isFolder`).
void RememberChosen(Session& session, const std::wstring& chosen, bool isFolder);

// Shows the session's project name and whether it changed in the window's caption.
void ShowCaption(HWND window, const Session& session);

// Marks the project changed (or not) and updates the caption.
void MarkChanged(HWND window, Session& session, bool changed);

// With unsaved changes asks Save / Don't save / Cancel; true when the project may be
// dropped (saved, or its changes given up).
bool MayDropProject(HWND window, Session& session);

void NewProject(HWND window, Session& session);
void OpenProject(HWND window, Session& session);
// Opens the project file `path` (relative: to the current folder) as Open does, without
// asking about unsaved changes. On failure nothing changes and `error` says why, on one line.
bool OpenProjectFile(HWND window, Session& session, const std::wstring& path, std::wstring& error);
// The project file a person gave the program (its command line, a drop): opened, or the
// project left as it was and the summary line saying why not.
void OpenGivenProject(HWND window, Session& session, const std::wstring& path);
// False when nothing was saved (cancelled or failed; a failure is shown).
bool SaveProject(HWND window, Session& session);
bool SaveProjectAs(HWND window, Session& session);
// Save as with the dialog titled `title`, which says why the place is asked for.
bool SaveProjectAs(HWND window, Session& session, const std::wstring& title);

}  // namespace generator
