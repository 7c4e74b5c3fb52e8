#include "main_window.hpp"

#include "build_commands.hpp"
#include "drop_commands.hpp"
#include "field_commands.hpp"
#include "file_commands.hpp"
#include "generator_ids.h"
#include "project_form.hpp"

namespace generator {
namespace {

Session* SessionOf(HWND window) {
  return reinterpret_cast<Session*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void InitWindow(HWND window, LPARAM session) {
  SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(session));
  const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GENERATOR));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // A project file dropped on the window opens it (FilesDropped).
  DragAcceptFiles(window, TRUE);
  NewProject(window, *SessionOf(window));
}

void Close(HWND window, Session& session) {
  // A build's thread is reading: the window stays until it is done (it writes its runner
  // whole or not at all, and the project's question comes after).
  if (session.task) return;
  if (MayDropProject(window, session)) DestroyWindow(window);
}

void HandleCommand(HWND window, Session& session, WORD id, WORD notice) {
  // Nothing changes while a build's thread reads the project it was given.
  if (session.task) return;
  switch (id) {
    case IDM_NEW:
      if (MayDropProject(window, session)) NewProject(window, session);
      break;
    case IDM_OPEN:
      if (MayDropProject(window, session)) OpenProject(window, session);
      break;
    case IDM_SAVE:
      SaveProject(window, session);
      break;
    case IDM_SAVE_AS:
      SaveProjectAs(window, session);
      break;
    case IDM_EXIT:
    case IDCANCEL:
      Close(window, session);
      break;
    case IDC_TARGETS:
      if (notice == LBN_SELCHANGE) TargetSelected(window, session);
      break;
    case IDC_TARGET_ADD:
      AddTarget(window, session);
      break;
    case IDC_TARGET_REMOVE:
      RemoveTarget(window, session);
      break;
    case IDC_TARGET_UP:
      MoveTarget(window, session, -1);
      break;
    case IDC_TARGET_DOWN:
      MoveTarget(window, session, +1);
      break;
    case IDC_TARGET_BROWSE:
      BrowseTargetFolder(window, session);
      break;
    case IDC_TARGET_FROM_BROWSE:
      BrowseTargetArchive(window, session, IDC_TARGET_FROM);
      break;
    case IDC_TARGET_TO_ARCHIVE:
      BrowseTargetArchive(window, session, IDC_TARGET_TO);
      break;
    case IDC_TARGET_TO_FOLDER:
      BrowseTargetToFolder(window, session);
      break;
    case IDC_DESCRIPTION_BROWSE:
    case IDC_BANNER_BROWSE:
    case IDC_ICON_FILE_BROWSE:
      BrowseFile(window, session, id);
      break;
    case IDC_BUILD:
      BuildRunner(window, session);
      break;
    case IDC_TRY:
      TryRunner(window, session);
      break;
    default:
      if (notice == EN_CHANGE) FieldEdited(window, session, id);
      break;
  }
}

}  // namespace

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitWindow(window, lParam);
    return TRUE;
  }
  Session* session = SessionOf(window);
  if (session == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      HandleCommand(window, *session, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case kBuildProgress:
      BuildProgress(window, static_cast<int>(wParam));
      return TRUE;
    case WM_DROPFILES:
      FilesDropped(window, *session, reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_DPICHANGED:
      // The banner's preview is stretched to the window's scale, now another; the dialog's
      // own layout the system scales (returning FALSE leaves that to it).
      ShowBanner(window, *session);
      return FALSE;
    case kBuildDone:
      BuildWorkDone(window, *session);
      return TRUE;
    case WM_CLOSE:
      Close(window, *session);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace generator
