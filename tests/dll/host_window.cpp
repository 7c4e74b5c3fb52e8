/*
 * Creates a hidden window with two child controls and records the texts and bar messages sent to
 * them. A window property holds the owning object's address, which lets the static window
 * procedures find it. The child procedures note a message first and then pass it to the control's
 * original procedure, so the real controls still hold the values that BarPosition and LabelText
 * read back.
 */
#include "host_window.hpp"

#include <commctrl.h>

namespace mirtal_test {
namespace {

constexpr char kClassName[] = "MirtalTestHost";
constexpr char kSelfProperty[] = "MirtalTestHostSelf";

HostWindow* SelfOf(HWND hwnd) noexcept {
  return static_cast<HostWindow*>(GetPropA(hwnd, kSelfProperty));
}

void RegisterHostClass() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;  // replaced per window once its owner object is known
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  RegisterClassExA(&wc);  // a second registration fails harmlessly
}

}  // namespace

HostWindow::HostWindow() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  RegisterHostClass();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  // The window stays hidden: its controls work all the same, and Wine without a window
  // manager waits about two seconds for every shown top-level window to go away.
  window_ = CreateWindowExA(0, kClassName, "mirtal test host", WS_OVERLAPPEDWINDOW, 10, 10, 400,
                            150, nullptr, nullptr, instance, nullptr);
  bar_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 360, 20, window_,
                         reinterpret_cast<HMENU>(102), instance, nullptr);
  label_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 40, 360, 20, window_,
                           reinterpret_cast<HMENU>(104), instance, nullptr);
  // The property must be in place before the procedures are swapped: LabelProc and BarProc use the
  // object without a null check.
  for (HWND hwnd : {window_, bar_, label_}) SetPropA(hwnd, kSelfProperty, this);
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostProc));
  labelProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(label_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelProc)));
  barProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc)));
}

HostWindow::~HostWindow() {
  if (window_ == nullptr) return;
  // The controls get their own procedures back before the property goes, since a later message
  // would otherwise reach LabelProc or BarProc with a null owner.
  SetWindowLongPtrA(label_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelProc_));
  SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barProc_));
  for (HWND hwnd : {window_, bar_, label_}) RemovePropA(hwnd, kSelfProperty);
  DestroyWindow(window_);
  // Whatever the test left in the queue must not reach the next test.
  MSG message;
  // The null window filter also takes messages posted to the thread itself, including a pending
  // WM_QUIT.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
  }
}

// Leaves appMessages, onAppMessage and what the controls show as they are.
void HostWindow::ClearRecords() {
  labelTexts_.clear();
  barMessages_.clear();
}

int HostWindow::BarPosition() const {
  return static_cast<int>(SendMessageA(bar_, PBM_GETPOS, 0, 0));
}

std::string HostWindow::LabelText() const {
  char text[256] = {};
  GetWindowTextA(label_, text, sizeof text);
  return text;
}

LRESULT CALLBACK HostWindow::HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindow* self = SelfOf(hwnd);
  // The owner is null while DestroyWindow runs, because the property is already gone. The count
  // rises before the action runs, so the action sees its own message included.
  if (self != nullptr && message == WM_APP) {
    ++self->appMessages;
    if (self->onAppMessage) self->onAppMessage();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK HostWindow::LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindow* self = SelfOf(hwnd);
  if (message == WM_SETTEXT && lParam != 0) {
    // Copies the text, as the sender's pointer need only be valid during this message.
    self->labelTexts_.emplace_back(reinterpret_cast<const char*>(lParam));
  }
  return CallWindowProcA(self->labelProc_, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK HostWindow::BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindow* self = SelfOf(hwnd);
  // PBM_GETPOS is left out, so calling BarPosition adds no record.
  if (message == PBM_SETRANGE || message == PBM_SETPOS) {
    self->barMessages_.push_back({message, wParam, lParam});
  }
  return CallWindowProcA(self->barProc_, hwnd, message, wParam, lParam);
}

}  // namespace mirtal_test
