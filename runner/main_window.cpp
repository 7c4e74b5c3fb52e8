#include "main_window.hpp"

#include "info_window.hpp"
#include "patch_procedure.hpp"
#include "resource_ids.h"
#include "ui.hpp"

namespace runner {
namespace {

void InitMainWindow(HWND window) {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SetLabelText(GetDlgItem(window, IDC_STATUS), "Status: Idle");
  // Both report labels stay greyed until a run needs them.
  EnableControl(window, IDC_STATUS, false);
  EnableControl(window, IDC_PERCENT, false);
}

void ShowInformation(HWND window) {
  DialogBoxParamA(GetModuleHandleA(nullptr), "INFO_WINDOW", window, InfoWindowProc, 0);
}

// Only the control id is looked at; every other id, IDCANCEL from Escape among them,
// does nothing.
void HandleCommand(HWND window, WORD id) {
  switch (id) {
    case IDC_INFORMATION:
      ShowInformation(window);
      break;
    case IDC_APPLY:
      ApplyPatch(window);
      break;
    default:
      break;
  }
}

}  // namespace

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitMainWindow(window);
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
