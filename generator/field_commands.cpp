#include "field_commands.hpp"

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "file_commands.hpp"
#include "file_dialogs.hpp"
#include "generator_ids.h"
#include "maker/payload_loader.hpp"
#include "platform/win32/win32_file_system.hpp"
#include "project_form.hpp"
#include "project_paths.hpp"
#include "removal_text.hpp"
#include "wide_text.hpp"
#include "window_dpi.hpp"

namespace generator {
namespace {

using pbo::maker::ProjectTarget;

int Selected(HWND window) {
  return static_cast<int>(SendDlgItemMessageW(window, IDC_TARGETS, LB_GETCURSEL, 0, 0));
}

bool HasTarget(const Session& session, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < session.targets.size();
}

void ShowTargetsOf(HWND window, Session& session, int selected) {
  session.filling = true;
  ShowTargets(window, session.targets, selected);
  session.filling = false;
}

// The target list's line of the selected target, after its fields changed.
void RefreshTargetLine(HWND window, const Session& session, int index) {
  const HWND list = GetDlgItem(window, IDC_TARGETS);
  const std::wstring line = TargetLine(session.targets[static_cast<std::size_t>(index)]);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// What a project names a chosen file or folder by: relative to the project's file, or the
// full path while the project has no file yet (made relative when it is saved).
std::wstring ProjectPathOf(const Session& session, const std::wstring& chosen) {
  const std::string folder = ProjectFolder(session);
  if (folder.empty()) return chosen;
  return Wide(RelativeTo(folder, Utf8(chosen)));
}

// The full path of a field's value, as LoadPayload resolves it.
std::wstring FullPathOf(const Session& session, const std::wstring& value) {
  const std::string folder = ProjectFolder(session);
  if (IsAbsolute(Utf8(value)) || folder.empty()) return value;
  return Wide(Absolute(folder, Utf8(value)));
}

void SetPicture(HWND window, Session& session, UniqueBitmap picture) {
  const HWND control = GetDlgItem(window, IDC_BANNER_PICTURE);
  SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.get()));
  // A picture static without a picture paints nothing, so the old banner's pixels would
  // stay on screen: hidden, the window's own background shows through instead.
  ShowWindow(control, picture ? SW_SHOW : SW_HIDE);
  session.banner = std::move(picture);
  InvalidateRect(control, nullptr, TRUE);
}

// The selected target's field that the edit `edit` shows; nullptr for another edit.
std::string* TargetText(ProjectTarget& target, int edit) {
  switch (edit) {
    case IDC_TARGET_ARCHIVE:
      return &target.archive;
    case IDC_TARGET_FILES:
      return &target.files;
    case IDC_TARGET_FROM:
      return &target.from;
    case IDC_TARGET_TO:
      return &target.to;
    default:
      return nullptr;
  }
}

bool IsTargetEdit(int edit) {
  ProjectTarget probe;
  return TargetText(probe, edit) != nullptr || edit == IDC_TARGET_REMOVALS;
}

// A chosen archive's or folder's name names a new target's archive: "v104\Torvik.pbo" and
// "patch\Torvik" both patch "Torvik.pbo", the usual layout.
void NameArchiveAfter(HWND window, const Session& session, int index, const std::wstring& chosen,
                      bool isFolder) {
  if (!session.targets[static_cast<std::size_t>(index)].archive.empty()) return;
  const std::size_t slash = chosen.find_last_of(L"\\/");
  const std::wstring base = slash == std::wstring::npos ? chosen : chosen.substr(slash + 1);
  if (!base.empty())
    SetWindowTextTo(GetDlgItem(window, IDC_TARGET_ARCHIVE), isFolder ? base + L".pbo" : base);
}

}  // namespace

void FieldEdited(HWND window, Session& session, int edit) {
  if (session.filling) return;
  MarkChanged(window, session, true);
  if (IsTargetEdit(edit)) {
    const int index = Selected(window);
    if (!HasTarget(session, index)) return;
    ProjectTarget& target = session.targets[static_cast<std::size_t>(index)];
    const std::string value = Utf8(WindowText(GetDlgItem(window, edit)));
    if (std::string* text = TargetText(target, edit))
      *text = value;
    else
      target.remove = RemovalsOfText(value);
    RefreshTargetLine(window, session, index);
    SetWindowTextTo(GetDlgItem(window, IDC_TARGETS_PROBLEM), {});
    return;
  }
  if (const TextField* field = FieldOfEdit(edit)) {
    SetWindowTextTo(GetDlgItem(window, field->problem), {});
    if (edit == IDC_BANNER) ShowBanner(window, session);
  }
}

void TargetSelected(HWND window, Session& session) {
  ShowTargetsOf(window, session, Selected(window));
}

void AddTarget(HWND window, Session& session) {
  session.targets.push_back({});
  ShowTargetsOf(window, session, static_cast<int>(session.targets.size()) - 1);
  MarkChanged(window, session, true);
  SetFocus(GetDlgItem(window, IDC_TARGET_ARCHIVE));
}

void RemoveTarget(HWND window, Session& session) {
  const int index = Selected(window);
  if (!HasTarget(session, index)) return;
  session.targets.erase(session.targets.begin() + index);
  const int left = static_cast<int>(session.targets.size());
  ShowTargetsOf(window, session, index < left ? index : left - 1);
  MarkChanged(window, session, true);
}

void MoveTarget(HWND window, Session& session, int step) {
  const int index = Selected(window);
  if (!HasTarget(session, index) || !HasTarget(session, index + step)) return;
  std::swap(session.targets[static_cast<std::size_t>(index)],
            session.targets[static_cast<std::size_t>(index + step)]);
  ShowTargetsOf(window, session, index + step);
  MarkChanged(window, session, true);
}

void BrowseTargetFolder(HWND window, Session& session) {
  const int index = Selected(window);
  if (!HasTarget(session, index)) return;
  // It opens at the target's folder, or else at the project's.
  const std::wstring current = WindowText(GetDlgItem(window, IDC_TARGET_FILES));
  const std::wstring start = current.empty() ? StartFolder(session) : FullPathOf(session, current);
  const std::optional<std::wstring> folder =
      ChooseFolder(window,
                   L"The folder of files laid over the archive, laid out as the "
                   L"unpacked archive is:",
                   start);
  if (!folder) return;
  RememberChosen(session, *folder, true);
  NameArchiveAfter(window, session, index, *folder, true);
  SetWindowTextTo(GetDlgItem(window, IDC_TARGET_FILES), ProjectPathOf(session, *folder));
}

void BrowseTargetArchive(HWND window, Session& session, int edit) {
  const int index = Selected(window);
  if (!HasTarget(session, index)) return;
  const std::wstring current = WindowText(GetDlgItem(window, edit));
  const std::wstring start = current.empty()
                                 ? StartFolder(session)
                                 : Wide(FolderOfFile(Utf8(FullPathOf(session, current))));
  const std::optional<std::wstring> chosen = ChooseFileToOpen(window, ArchiveFilter(), start);
  if (!chosen) return;
  RememberChosen(session, *chosen, false);
  NameArchiveAfter(window, session, index, *chosen, false);
  SetWindowTextTo(GetDlgItem(window, edit), ProjectPathOf(session, *chosen));
}

void BrowseTargetToFolder(HWND window, Session& session) {
  const int index = Selected(window);
  if (!HasTarget(session, index)) return;
  const std::wstring current = WindowText(GetDlgItem(window, IDC_TARGET_TO));
  const std::wstring start = current.empty() ? StartFolder(session) : FullPathOf(session, current);
  const std::optional<std::wstring> folder =
      ChooseFolder(window, L"The new version of the archive, unpacked into this folder:", start);
  if (!folder) return;
  RememberChosen(session, *folder, true);
  NameArchiveAfter(window, session, index, *folder, true);
  SetWindowTextTo(GetDlgItem(window, IDC_TARGET_TO), ProjectPathOf(session, *folder));
}

void BrowseFile(HWND window, Session& session, int browseButton) {
  int edit = IDC_DESCRIPTION;
  FileFilter filter = TextFilter();
  if (browseButton == IDC_BANNER_BROWSE) {
    edit = IDC_BANNER;
    filter = BannerFilter();
  } else if (browseButton == IDC_ICON_FILE_BROWSE) {
    edit = IDC_ICON_FILE;
    filter = IconFilter();
  }
  const std::wstring current = WindowText(GetDlgItem(window, edit));
  const std::wstring start = current.empty()
                                 ? StartFolder(session)
                                 : Wide(FolderOfFile(Utf8(FullPathOf(session, current))));
  const std::optional<std::wstring> chosen = ChooseFileToOpen(window, filter, start);
  if (!chosen) return;
  RememberChosen(session, *chosen, false);
  SetWindowTextTo(GetDlgItem(window, edit), ProjectPathOf(session, *chosen));
}

void ShowBanner(HWND window, Session& session) {
  const std::wstring value = WindowText(GetDlgItem(window, IDC_BANNER));
  const std::wstring full = FullPathOf(session, value);
  const std::optional<std::string> ansi = AnsiPath(full);
  std::unique_ptr<pbo::FileView> view;
  pbo::win32::Win32FileSystem fs;
  pbo::ReadRefusal refusal = pbo::ReadRefusal::kNone;
  if (value.empty() || !ansi || !IsAbsolute(Utf8(full)) || !fs.FileExists(*ansi) ||
      (!fs.ViewBoundedFile(*ansi, pbo::maker::kMostPictureBytes, view, refusal) &&
       refusal == pbo::ReadRefusal::kNone)) {
    // Not (yet) a file: said when the patch is built, not while its name is typed.
    SetPicture(window, session, nullptr);
    return;
  }
  // Refused by its kind or size before a byte of it was read.
  const std::string problem =
      refusal == pbo::ReadRefusal::kTooLarge
          ? "larger than " + std::to_string(pbo::maker::kMostPictureBytes >> 10) + " KB"
      : refusal == pbo::ReadRefusal::kNotRegular
          ? "not a regular file"
          : pbo::maker::BannerProblem(std::span<const std::uint8_t>(view->data(), view->size()));
  if (!problem.empty()) {
    SetPicture(window, session, nullptr);
    SetWindowTextTo(GetDlgItem(window, IDC_BANNER_PROBLEM), Wide(Utf8(value) + ": " + problem));
    return;
  }
  // Loaded as the file holds it, at its real size: the runner's picture control shows it so.
  UniqueBitmap picture(
      static_cast<HBITMAP>(LoadImageW(nullptr, full.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
  // The runner leaves its scaling to the system, which stretches its window, picture and
  // all, to the display's scale: the preview is stretched as much, to show what a player
  // sees on this display.
  const UINT dpi = WindowDpi(window);
  BITMAP size{};
  if (picture && dpi != kBaseDpi && GetObjectW(picture.get(), sizeof(size), &size) != 0) {
    UniqueBitmap scaled(static_cast<HBITMAP>(
        LoadImageW(nullptr, full.c_str(), IMAGE_BITMAP, ScaledPixels(size.bmWidth, dpi),
                   ScaledPixels(size.bmHeight, dpi), LR_LOADFROMFILE)));
    if (scaled) picture = std::move(scaled);
  }
  SetPicture(window, session, std::move(picture));
}

}  // namespace generator
