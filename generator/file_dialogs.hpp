#pragma once
// The system's standard choosers: a file to open, a file to save, a folder.

#include <windows.h>

#include <optional>
#include <string>

namespace generator {

// A filter list as the common dialogs take it: pairs of a shown name and a pattern,
// separated by NUL characters (the wstring holds them), ending in one more NUL.
struct FileFilter {
  std::wstring pairs;
  const wchar_t* defaultExtension;  // without the dot
};

FileFilter ProjectFilter();
FileFilter RunnerFilter();
FileFilter TextFilter();
FileFilter BannerFilter();
FileFilter IconFilter();
FileFilter ArchiveFilter();

// An existing file; nothing when cancelled. `folder` is where the dialog starts (empty:
// where it last was).
std::optional<std::wstring> ChooseFileToOpen(HWND owner, const FileFilter& filter,
                                             const std::wstring& folder);

// A name to write; the dialog asks before an existing file is replaced. `suggested` is a
// full path or a bare name filled in at the start; a bare name starts in `folder` (empty:
// where the dialog last was). `title` replaces the dialog's own ("Save As") when given.
std::optional<std::wstring> ChooseFileToSave(HWND owner, const FileFilter& filter,
                                             const std::wstring& suggested,
                                             const std::wstring& folder = {},
                                             const std::wstring& title = {});

// An existing folder of the file system; nothing when cancelled. The chooser opens at
// `start` when that is a folder.
std::optional<std::wstring> ChooseFolder(HWND owner, const std::wstring& prompt,
                                         const std::wstring& start);

}  // namespace generator
