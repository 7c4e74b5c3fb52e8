/*
 * Moves a project between its file, the session and the window's fields. Opening, starting anew
 * and saving all end in Show, which refills the fields and resets the changed mark. session.path
 * must be set before Show, because the banner's preview resolves a relative path against that
 * file's folder. Opening and saving work on a local project first, so a failed read or write
 * leaves the session's path, its targets and the fields as they were.
 */
#include "file_commands.hpp"

#include "field_commands.hpp"
#include "file_dialogs.hpp"
#include "generator_ids.h"
#include "project_file.hpp"
#include "project_form.hpp"
#include "project_paths.hpp"
#include "wide_text.hpp"

namespace generator {
namespace {

constexpr wchar_t kProgramName[] = L"Patch generator";

std::wstring ProjectName(const Session& session) {
  if (session.path.empty()) return L"Untitled";
  const std::size_t slash = session.path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? session.path : session.path.substr(slash + 1);
}

// Shows `project` as a fresh start: nothing changed, nothing built, no problems shown.
void Show(HWND window, Session& session, const pbo::maker::PatchProject& project) {
  // FieldEdited returns at once while this is set; otherwise texts set here could be taken for the
  // user's edits and written back into the selected target.
  session.filling = true;
  session.targets = project.targets;
  ShowProject(window, project);
  ClearProblems(window);
  SetWindowTextTo(GetDlgItem(window, IDC_SUMMARY), {});
  session.filling = false;
  session.built.clear();
  EnableWindow(GetDlgItem(window, IDC_TRY), FALSE);
  // Comes after the fields are filled and the problems cleared: it reads the banner edit and may
  // write a problem under it.
  ShowBanner(window, session);
  MarkChanged(window, session, false);
}

// The full path of `path`, relative to the current folder as a command line's paths are.
std::wstring FullPath(const std::wstring& path) {
  // With no buffer the call returns the size including the terminating null, then the length
  // without it: "C:\a.toml" gives 10, then 9. A second result of 10 or more means the path did not
  // fit, and it is returned as given.
  const DWORD room = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (room == 0) return path;
  std::wstring full(room, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
  if (length == 0 || length >= room) return path;
  full.resize(length);
  return full;
}

std::wstring OneLine(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'\n' || c == L'\r') c = L' ';
  }
  return text;
}

void ShowError(HWND window, const std::wstring& path, const std::wstring& error) {
  const std::wstring text = path + L"\n\n" + error;
  MessageBoxW(window, text.c_str(), kProgramName, MB_OK | MB_ICONERROR);
}

bool SaveTo(HWND window, Session& session, const std::wstring& path) {
  pbo::maker::PatchProject project = ReadProject(window, session.targets);
  // The paths follow the project to its new folder, so they keep naming the same files.
  const std::string from = ProjectFolder(session);
  // Both folders are worked out before session.path changes below; the old one is empty for a
  // project never saved.
  const std::string to = FolderOfFile(Utf8(path));
  for (std::string* value : {&project.description, &project.banner, &project.icon}) {
    *value = Rebase(*value, from, to);
  }
  for (pbo::maker::ProjectTarget& target : project.targets) {
    // Every path of a target; its removals are entry names inside the archive, no paths.
    for (std::string* value : {&target.files, &target.from, &target.to}) {
      *value = Rebase(*value, from, to);
    }
  }
  std::wstring error;
  if (!WriteProjectFile(path, project, error)) {
    ShowError(window, path, error);
    return false;
  }
  session.path = path;
  // Kept aside because Show empties session.built and disables the Try button.
  const std::wstring built = session.built;
  const bool tryable = IsWindowEnabled(GetDlgItem(window, IDC_TRY)) != FALSE;
  Show(window, session, project);
  // Saving changes nothing of the runner already built: it can still be tried.
  session.built = built;
  EnableWindow(GetDlgItem(window, IDC_TRY), tryable ? TRUE : FALSE);
  return true;
}

}  // namespace

std::string ProjectFolder(const Session& session) {
  return session.path.empty() ? std::string() : FolderOfFile(Utf8(session.path));
}

// With unsaved changes, "C:\mods\patch.toml" reads "patch.toml* - Patch generator".
void ShowCaption(HWND window, const Session& session) {
  const std::wstring caption =
      ProjectName(session) + (session.changed ? L"*" : L"") + L" - " + kProgramName;
  SetWindowTextW(window, caption.c_str());
}

void MarkChanged(HWND window, Session& session, bool changed) {
  session.changed = changed;
  ShowCaption(window, session);
}

// Yes gives true only if the save succeeds; a cancelled dialog or a failed write keeps the
// project. The default case also covers a message box that could not be shown.
bool MayDropProject(HWND window, Session& session) {
  if (!session.changed) return true;
  const std::wstring question = L"Save the changes to " + ProjectName(session) + L"?";
  switch (MessageBoxW(window, question.c_str(), kProgramName, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
      return SaveProject(window, session);
    case IDNO:
      return true;
    default:
      return false;
  }
}

// Asks nothing about unsaved changes; a caller that must keep them calls MayDropProject first.
void NewProject(HWND window, Session& session) {
  session.path.clear();
  Show(window, session, pbo::maker::PatchProject{});
}

std::wstring StartFolder(const Session& session) {
  if (!session.path.empty()) return Wide(ProjectFolder(session));
  if (!session.lastFolder.empty()) return session.lastFolder;
  const DWORD room = GetCurrentDirectoryW(0, nullptr);
  if (room == 0) return {};
  std::wstring current(room, L'\0');
  const DWORD length = GetCurrentDirectoryW(room, current.data());
  // Success gives a length below the room; a larger value means the folder's path grew between the
  // calls, and the result is then empty.
  current.resize(length < room ? length : 0);
  return current;
}

void RememberChosen(Session& session, const std::wstring& chosen, bool isFolder) {
  session.lastFolder = isFolder ? chosen : Wide(FolderOfFile(Utf8(chosen)));
}

void OpenProject(HWND window, Session& session) {
  const std::optional<std::wstring> path =
      ChooseFileToOpen(window, ProjectFilter(), StartFolder(session));
  if (!path) return;
  // Remembered before the file is read, so even a failed open sets where an untitled project's
  // next chooser starts.
  RememberChosen(session, *path, false);
  std::wstring error;
  if (!OpenProjectFile(window, session, *path, error)) ShowError(window, *path, error);
}

bool OpenProjectFile(HWND window, Session& session, const std::wstring& path, std::wstring& error) {
  const std::wstring full = FullPath(path);
  pbo::maker::PatchProject project;
  if (!ReadProjectFile(full, project, error)) return false;
  // The full path is kept, so a later change of the current folder does not affect where the
  // project is saved.
  session.path = full;
  Show(window, session, project);
  return true;
}

void OpenGivenProject(HWND window, Session& session, const std::wstring& path) {
  std::wstring error;
  if (OpenProjectFile(window, session, path, error)) return;
  SetWindowTextTo(GetDlgItem(window, IDC_SUMMARY),
                  L"Not opened: " + FullPath(path) + L": " + OneLine(error));
}

bool SaveProject(HWND window, Session& session) {
  if (session.path.empty()) return SaveProjectAs(window, session);
  return SaveTo(window, session, session.path);
}

bool SaveProjectAs(HWND window, Session& session) {
  // An empty title leaves the dialog its default one.
  return SaveProjectAs(window, session, {});
}

bool SaveProjectAs(HWND window, Session& session, const std::wstring& title) {
  const std::wstring suggested =
      session.path.empty() ? std::wstring(L"project.toml") : session.path;
  const std::optional<std::wstring> path =
      ChooseFileToSave(window, ProjectFilter(), suggested, StartFolder(session), title);
  if (!path) return false;
  RememberChosen(session, *path, false);
  return SaveTo(window, session, *path);
}

}  // namespace generator
