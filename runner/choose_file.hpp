#pragma once
// The open-file dialog that asks for a target archive.

#include <windows.h>

#include <string>

namespace runner {

// Shows the open-file dialog, modal to `owner`, listing what `filter` (a double-NUL
// closed filter list) lets through. Returns the full path of an existing file, or an
// empty string when the user cancels or the dialog fails. Each call has a dialog record
// of its own, so a call made while another dialog is open changes nothing of it.
std::string ChooseArchiveFile(HWND owner, const std::string& filter);

}  // namespace runner
