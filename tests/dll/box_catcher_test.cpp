// The box catcher itself must see what it is asked about, or the checks of the library's
// boxes would pass on anything: caption, text, owner, the buttons and the icon.

#include <gtest/gtest.h>

#include "box_catcher.hpp"
#include "host_window.hpp"

namespace mirtal_test {
namespace {

TEST(BoxCatcher, ReadsCaptionTextOwnerButtonsAndIcon) {
  HostWindow host;
  BoxCatcher catcher;
  EXPECT_EQ(MessageBoxA(host.window(), "first\r\nsecond", "with icon", MB_OKCANCEL | MB_ICONERROR),
            IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "plain", "no icon", MB_OK), IDOK);
  ASSERT_EQ(catcher.boxes().size(), 2u);
  const CapturedBox& icon = catcher.boxes()[0];
  EXPECT_EQ(icon.caption, "with icon");
  EXPECT_EQ(icon.text, "first\r\nsecond");
  EXPECT_EQ(icon.owner, host.window());
  EXPECT_EQ(icon.buttons, 2);
  EXPECT_TRUE(icon.hasIcon);
  const CapturedBox& plain = catcher.boxes()[1];
  EXPECT_EQ(plain.caption, "no icon");
  EXPECT_EQ(plain.text, "plain");
  EXPECT_EQ(plain.owner, nullptr);
  EXPECT_EQ(plain.buttons, 1);
  EXPECT_FALSE(plain.hasIcon);
}

}  // namespace
}  // namespace mirtal_test
