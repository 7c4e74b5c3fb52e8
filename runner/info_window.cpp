/*
 * Fills the information dialog once, when WM_INITDIALOG arrives, and after that only handles the
 * messages that end it. The link address travels as a bare pointer from the creation parameter to
 * the link control; no copy is made on the way here.
 */
#include "info_window.hpp"

#include "payload.hpp"
#include "resource_ids.h"
#include "ui.hpp"

#include "Quarn_AboutScrollerMessages.h"
#include "Quarn_HyperLink.hpp"

namespace runner {
namespace {

constexpr COLORREF kTextColour = RGB(0, 255, 0);
constexpr COLORREF kBackgroundColour = RGB(0, 0, 0);

void InitInfoWindow(HWND window, const char* linkAddress) {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  HWND scroller = GetDlgItem(window, IDC_INFO_SCROLLER);
  SendMessageA(scroller, ASM_SETCOLORS, kTextColour, kBackgroundColour);
  SetLabelText(scroller, LoadResourceText(nullptr, MAKEINTRESOURCEA(IDR_DESCRIPTION), "BINRES"));
  if (linkAddress != nullptr) SetLinkAddress(GetDlgItem(window, IDC_INFO_LINK), linkAddress);
}

}  // namespace

INT_PTR CALLBACK InfoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitInfoWindow(window, reinterpret_cast<const char*>(lParam));
      break;
    case WM_COMMAND:
      // Only "OK" ends the window; Escape's IDCANCEL is ignored like every other id.
      if (LOWORD(wParam) == IDC_INFO_OK) EndDialog(window, 0);
      break;
    case WM_CLOSE:
    // Ending the dialog destroys its window, so WM_DESTROY also follows OK and WM_CLOSE, and
    // EndDialog is then called again with the same result of 0.
    case WM_DESTROY:
      EndDialog(window, 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace runner
