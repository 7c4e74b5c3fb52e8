#pragma once
// Captures every message box the calling thread shows while it lives: a WH_CBT hook sees
// the box when it is activated, reads its caption, text, owner and controls, and closes
// it with a posted WM_COMMAND IDOK, as a user pressing OK would.

#include <windows.h>

#include <string>
#include <vector>

namespace mirtal_test {

struct CapturedBox {
  std::string caption;
  std::string text;
  HWND owner = nullptr;
  int buttons = 0;       // push buttons in the box
  bool hasIcon = false;  // a visible icon control
};

class BoxCatcher {
 public:
  BoxCatcher();
  ~BoxCatcher();
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;

  const std::vector<CapturedBox>& boxes() const noexcept { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
  void Capture(HWND box);

  HHOOK hook_ = nullptr;
  HWND lastBox_ = nullptr;
  std::vector<CapturedBox> boxes_;
};

}  // namespace mirtal_test
