#include "ui.hpp"

namespace runner {
namespace {

#if defined(__i386__)
// The 32-bit layout of the message-box parameter record.
static_assert(sizeof(MSGBOXPARAMSA) == 40);
static_assert(sizeof(MSGBOXPARAMSW) == 40);
#endif

// Topmost, OK only; the icon is looked up in the module that made the owner: the program
// itself.
template <typename Params, typename Char>
Params ErrorBoxParams(HWND owner, const Char* caption, const Char* text) {
  Params params{};
  params.cbSize = sizeof(params);
  params.hwndOwner = owner;
  params.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
  params.lpszText = text;
  params.lpszCaption = caption;
  params.dwStyle = MB_TOPMOST | MB_USERICON;
  params.dwLanguageId = LANG_SYSTEM_DEFAULT;
  return params;
}

}  // namespace

void SetLabelText(HWND window, const std::string& text) {
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void EnableControl(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

int ShowErrorBox(HWND owner, const std::string& caption, const std::string& text, int iconId) {
  auto params = ErrorBoxParams<MSGBOXPARAMSA>(owner, caption.c_str(), text.c_str());
  params.lpszIcon = MAKEINTRESOURCEA(iconId);
  return MessageBoxIndirectA(&params);
}

int ShowErrorBox(HWND owner, const std::wstring& caption, const std::wstring& text, int iconId) {
  auto params = ErrorBoxParams<MSGBOXPARAMSW>(owner, caption.c_str(), text.c_str());
  params.lpszIcon = MAKEINTRESOURCEW(iconId);
  return MessageBoxIndirectW(&params);
}

}  // namespace runner
