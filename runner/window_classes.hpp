#pragma once
// The window classes the information window needs, registered for the program's life.

#include <windows.h>

#include "Quarn_AboutScroller.hpp"
#include "Quarn_HyperLink.hpp"

namespace runner {

// Registers the scrolling text and hyperlink classes at start and unregisters the
// scrolling text class at the end; the hyperlink class stays for the process. A class
// that fails to register only makes the information window fail to open.
class WindowClasses {
 public:
  WindowClasses() {
    RegisterAboutScroller();
    RegisterHyperlink(GetModuleHandleA(nullptr));
  }
  ~WindowClasses() { UnregisterAboutScroller(); }
  WindowClasses(const WindowClasses&) = delete;
  WindowClasses& operator=(const WindowClasses&) = delete;
};

}  // namespace runner
