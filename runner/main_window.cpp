#include "main_window.hpp"

#include "folders.hpp"
#include "info_window.hpp"
#include "patch_procedure.hpp"
#include "payload.hpp"
#include "resource_ids.h"
#include "ui.hpp"

namespace runner {
namespace {

// The folders record start-up handed over lives in the window's user data.
void KeepFolders(HWND window, LPARAM folders) {
  SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(folders));
}

const RunnerFolders* FoldersOf(HWND window) {
  return reinterpret_cast<const RunnerFolders*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void StartRun(HWND window) {
  if (const RunnerFolders* folders = FoldersOf(window)) {
    ApplyPatch(window, *folders);
  } else {
    // A window made without the record knows no folders: the run refuses like one whose
    // folders the system could not name.
    ApplyPatch(window, RunnerFolders{});
  }
}

void InitMainWindow(HWND window, LPARAM folders) {
  KeepFolders(window, folders);
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SetLabelText(GetDlgItem(window, IDC_STATUS), "Status: Idle");
  // Both report labels stay greyed until a run needs them.
  EnableControl(window, IDC_STATUS, false);
  EnableControl(window, IDC_PERCENT, false);
}

void ShowInformation(HWND window) {
  // The link control keeps a pointer to its address text: the manifest read here lives
  // until the modal window, and the control with it, is gone. Without a manifest the link
  // opens nothing.
  const auto manifest = LoadManifest();
  const char* address = manifest ? manifest->linkAddress.c_str() : nullptr;
  DialogBoxParamA(GetModuleHandleA(nullptr), "INFO_WINDOW", window, InfoWindowProc,
                  reinterpret_cast<LPARAM>(address));
}

// Only the control id is looked at; every other id, IDCANCEL from Escape among them,
// does nothing.
void HandleCommand(HWND window, WORD id) {
  switch (id) {
    case IDC_INFORMATION:
      ShowInformation(window);
      break;
    case IDC_APPLY:
      StartRun(window);
      break;
    default:
      break;
  }
}

}  // namespace

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitMainWindow(window, lParam);
      break;
    case WM_COMMAND:
      HandleCommand(window, LOWORD(wParam));
      break;
    case WM_CLOSE:
    case WM_DESTROY:
      // The quit message ends the modal loop of start-up. While the archive library
      // drains the queue it takes this message out and drops it: a close request made
      // during a library call is lost and the window stays open.
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace runner
