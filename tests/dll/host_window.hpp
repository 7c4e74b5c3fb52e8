#pragma once
// The caller's side of an export call: a top-level window owning a real progress bar
// (msctls_progress32) and a real static control. The static control is subclassed so
// that every text the library sets is recorded in order; the bar's messages are
// recorded the same way. The window counts the WM_APP messages it receives and can run
// a test's action on each.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace mirtal_test {

struct BarMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class HostWindow {
 public:
  HostWindow();
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND window() const noexcept { return window_; }
  HWND bar() const noexcept { return bar_; }
  HWND label() const noexcept { return label_; }

  // Texts set on the label and messages sent to the bar since the last ClearRecords.
  const std::vector<std::string>& labelTexts() const noexcept { return labelTexts_; }
  const std::vector<BarMessage>& barMessages() const noexcept { return barMessages_; }
  void ClearRecords();

  // What the controls show now.
  int BarPosition() const;
  std::string LabelText() const;

  int appMessages = 0;
  std::function<void()> onAppMessage;

 private:
  static LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  HWND label_ = nullptr;
  WNDPROC labelProc_ = nullptr;
  WNDPROC barProc_ = nullptr;
  std::vector<std::string> labelTexts_;
  std::vector<BarMessage> barMessages_;
};

}  // namespace mirtal_test
