// The controls register their classes the way the runner does: once at start, and the
// scrolling text's class is unregistered at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include "Quarn_AboutScroller.hpp"
#include "Quarn_HyperLink.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!RegisterAboutScroller() || !RegisterHyperlink(GetModuleHandleA(nullptr))) return 3;
  const int result = RUN_ALL_TESTS();
  UnregisterAboutScroller();
  return result;
}
