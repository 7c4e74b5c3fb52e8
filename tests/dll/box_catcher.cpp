#include "box_catcher.hpp"

#include <cstring>

namespace mirtal_test {
namespace {

// The hook procedure has no parameter of its own; the catcher of this thread is found
// here. Test code only: the library under test keeps no such state.
thread_local BoxCatcher* tCurrentCatcher = nullptr;

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

std::string TextOf(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
  auto* box = reinterpret_cast<CapturedBox*>(lParam);
  const std::string kind = ClassOf(child);
  const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
  // The box is not shown yet when it is activated: a control's own WS_VISIBLE tells
  // whether it will be (unused buttons and the icon of a box without one are hidden).
  const bool visible = (style & WS_VISIBLE) != 0;
  if (_stricmp(kind.c_str(), "Button") == 0) {
    if (visible) ++box->buttons;
  } else if (_stricmp(kind.c_str(), "Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      if (visible && SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        box->hasIcon = true;
      }
    } else if (box->text.empty()) {
      box->text = TextOf(child);
    }
  }
  return TRUE;
}

}  // namespace

BoxCatcher::BoxCatcher() {
  tCurrentCatcher = this;
  hook_ = SetWindowsHookExA(WH_CBT, &HookProc, nullptr, GetCurrentThreadId());
}

BoxCatcher::~BoxCatcher() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  tCurrentCatcher = nullptr;
}

LRESULT CALLBACK BoxCatcher::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && tCurrentCatcher != nullptr) {
    tCurrentCatcher->Capture(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void BoxCatcher::Capture(HWND box) {
  if (ClassOf(box) != "#32770") return;
  // A box may be activated more than once; it is recorded once while it lives.
  if (box == lastBox_ && IsWindow(box) != FALSE) return;
  lastBox_ = box;
  CapturedBox captured;
  captured.caption = TextOf(box);
  captured.owner = GetWindow(box, GW_OWNER);
  EnumChildWindows(box, &CollectChild, reinterpret_cast<LPARAM>(&captured));
  boxes_.push_back(captured);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

}  // namespace mirtal_test
