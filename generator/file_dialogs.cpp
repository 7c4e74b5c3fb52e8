#include "file_dialogs.hpp"

#include <commdlg.h>
#include <shlobj.h>

#include <memory>
#include <vector>

namespace generator {
namespace {

// Room for a long path: the dialogs fail with a too-small buffer rather than cut a name.
constexpr DWORD kPathRoom = 32768;

FileFilter Filter(const wchar_t* name, const wchar_t* pattern, const wchar_t* extension) {
  std::wstring pairs = name;
  pairs += L'\0';
  pairs += pattern;
  pairs += L'\0';
  pairs += L"All files (*.*)";
  pairs += L'\0';
  pairs += L"*.*";
  pairs += L'\0';
  return {pairs, extension};
}

// The chooser's start: the folder it is handed, selected once the chooser is up.
int CALLBACK SelectStart(HWND chooser, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start != 0) {
    SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, start);
  }
  return 0;
}

struct PidlFreer {
  void operator()(ITEMIDLIST* list) const noexcept { CoTaskMemFree(list); }
};

}  // namespace

FileFilter ProjectFilter() {
  return Filter(L"Patch projects (*.toml)", L"*.toml", L"toml");
}
FileFilter RunnerFilter() {
  return Filter(L"Programs (*.exe)", L"*.exe", L"exe");
}
FileFilter TextFilter() {
  return Filter(L"Text files (*.txt)", L"*.txt", L"txt");
}
FileFilter BannerFilter() {
  return Filter(L"Bitmaps (*.bmp)", L"*.bmp", L"bmp");
}
FileFilter IconFilter() {
  return Filter(L"Icons (*.ico)", L"*.ico", L"ico");
}
FileFilter ArchiveFilter() {
  return Filter(L"Archives (*.pbo)", L"*.pbo", L"pbo");
}

namespace {

// The open and save dialogs' common form: `name` holds the file name, a suggestion going in.
OPENFILENAMEW FileDialog(HWND owner, const FileFilter& filter, std::vector<wchar_t>& name,
                         DWORD flags) {
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.pairs.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrDefExt = filter.defaultExtension;
  dialog.Flags =
      OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_NOCHANGEDIR | flags;
  return dialog;
}

}  // namespace

std::optional<std::wstring> ChooseFileToOpen(HWND owner, const FileFilter& filter,
                                             const std::wstring& folder) {
  std::vector<wchar_t> name(kPathRoom, L'\0');
  OPENFILENAMEW dialog = FileDialog(owner, filter, name, OFN_FILEMUSTEXIST);
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return std::wstring(name.data());
}

std::optional<std::wstring> ChooseFileToSave(HWND owner, const FileFilter& filter,
                                             const std::wstring& suggested,
                                             const std::wstring& folder,
                                             const std::wstring& title) {
  std::vector<wchar_t> name(kPathRoom, L'\0');
  if (suggested.size() < kPathRoom) suggested.copy(name.data(), suggested.size());
  OPENFILENAMEW dialog = FileDialog(owner, filter, name, OFN_OVERWRITEPROMPT);
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return std::wstring(name.data());
}

std::optional<std::wstring> ChooseFolder(HWND owner, const std::wstring& prompt,
                                         const std::wstring& start) {
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = prompt.c_str();
  browse.lpfn = SelectStart;
  browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  // With a box for the folder's path: a modder often has it at hand to paste.
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  const std::unique_ptr<ITEMIDLIST, PidlFreer> chosen(SHBrowseForFolderW(&browse));
  if (chosen == nullptr) return std::nullopt;
  std::vector<wchar_t> path(kPathRoom, L'\0');
  // The short form of the call takes MAX_PATH characters; the long one is not in every
  // system this runs on.
  if (!SHGetPathFromIDListW(chosen.get(), path.data())) return std::nullopt;
  return std::wstring(path.data());
}

}  // namespace generator
