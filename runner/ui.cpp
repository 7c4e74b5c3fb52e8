#include "ui.hpp"

namespace runner {

#if defined(__i386__)
// The 32-bit layout of the message-box parameter record.
static_assert(sizeof(MSGBOXPARAMSA) == 40);
#endif

void SetLabelText(HWND window, const std::string& text) {
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void EnableControl(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

int ShowErrorBox(HWND owner, const std::string& caption, const std::string& text, int iconId) {
  MSGBOXPARAMSA params{};
  params.cbSize = sizeof(params);
  params.hwndOwner = owner;
  // The icon is looked up in the module that made the owner: the program itself.
  params.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
  params.lpszText = text.c_str();
  params.lpszCaption = caption.c_str();
  params.dwStyle = MB_TOPMOST | MB_USERICON;
  params.lpszIcon = MAKEINTRESOURCEA(iconId);
  params.dwLanguageId = LANG_SYSTEM_DEFAULT;
  return MessageBoxIndirectA(&params);
}

}  // namespace runner
