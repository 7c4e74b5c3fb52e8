// The hyperlink label as a real window: the pointer moved on the virtual display, the
// look read back from the painted pixels, and a click that starts a marker program.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "Quarn_AboutScroller.hpp"
#include "Quarn_HyperLink.hpp"
#include "link_geometry.hpp"
#include "ui_support.hpp"

namespace {

constexpr char kLinkText[] = "www.example.com/patches";
constexpr int kLinkWidth = 210;
constexpr int kLinkHeight = 16;
constexpr POINT kPointerAway{20, 20};  // outside every window of these tests

bool IsBlue(COLORREF p) {
  return GetBValue(p) >= 160 && GetRValue(p) < 100 && GetGValue(p) < 100;
}
bool IsDark(COLORREF p) {
  return GetRValue(p) < 90 && GetGValue(p) < 90 && GetBValue(p) < 90;
}

// True when some row of `ink` spans nearly the whole text: the underline.
bool HasUnderline(const ctl::Capture& capture, bool (*is_ink)(COLORREF)) {
  const auto [first, last] = capture.ColumnsWhere(is_ink);
  if (first < 0) return false;
  return capture.LongestRunWhere(is_ink) * 10 >= (last - first + 1) * 9;
}

class LinkTest : public testing::Test {
 protected:
  void SetUp() override {
    SetCursorPos(kPointerAway.x, kPointerAway.y);
    ASSERT_NE(host_->get(), nullptr);
    link_ = CreateWindowExA(0, kHyperlinkClassName, kLinkText, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                            95, 40, kLinkWidth, kLinkHeight, host_->get(),
                            reinterpret_cast<HMENU>(4002), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(link_, nullptr);
    UpdateWindow(host_->get());
    ctl::PumpFor(50);
  }

  void TearDown() override {
    SetCursorPos(kPointerAway.x, kPointerAway.y);
    ReleaseCapture();
    if (link_ != nullptr) DestroyWindow(link_);
  }

  POINT LinkCentre() const {
    RECT bounds{};
    GetWindowRect(link_, &bounds);
    return {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  }

  // Moves the pointer and hands the control the mouse move the system would deliver
  // (to it, since it is under the pointer or holds the capture).
  void MovePointer(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    POINT client = screen;
    ScreenToClient(link_, &client);
    SendMessageA(link_, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  }

  // One host for the suite: destroying a top-level window costs seconds under Wine.
  static void SetUpTestSuite() { host_ = std::make_unique<ctl::HostWindow>(100, 400, 400, 100); }
  static void TearDownTestSuite() { host_.reset(); }

  static inline std::unique_ptr<ctl::HostWindow> host_;
  HWND link_ = nullptr;
};

TEST(HyperlinkGeometry, CentresTextWithTruncatedHalves) {
  struct Case {
    int windowWidth;
    int textWidth;
    int x;
  };
  const Case cases[] = {
      {210, 150, 30}, {210, 151, 30}, {211, 151, 30},  {209, 151, 29},
      {210, 210, 0},  {210, 0, 105},  {100, 151, -25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quarn::CentredTextX(c.windowWidth, c.textWidth), c.x)
        << "window " << c.windowWidth << ", text " << c.textWidth;
  }
}

TEST(ControlClasses, AreRegisteredWithTheirStylesAndBrushes) {
  WNDCLASSEXA link{};
  link.cbSize = sizeof(link);
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), kHyperlinkClassName, &link));
  EXPECT_EQ(link.style, 0x4003u);
  EXPECT_EQ(link.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
  EXPECT_EQ(link.hCursor, nullptr);

  WNDCLASSEXA system_static{};
  system_static.cbSize = sizeof(system_static);
  ASSERT_TRUE(GetClassInfoExA(nullptr, "STATIC", &system_static));
  WNDCLASSEXA scroller{};
  scroller.cbSize = sizeof(scroller);
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), kAboutScrollerClassName, &scroller));
  EXPECT_EQ(scroller.style, system_static.style);
  EXPECT_EQ(scroller.hCursor, system_static.hCursor);
  EXPECT_EQ(scroller.cbWndExtra, 0);
  EXPECT_EQ(scroller.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

TEST_F(LinkTest, HoverFollowsThePointer) {
  const ctl::Capture normal = ctl::CaptureClient(link_);
  EXPECT_TRUE(normal.AnyWhere(IsDark));
  EXPECT_FALSE(normal.AnyWhere(IsBlue));
  EXPECT_FALSE(HasUnderline(normal, IsDark));
  EXPECT_NE(GetCapture(), link_);

  MovePointer(LinkCentre());
  EXPECT_EQ(GetCapture(), link_);
  const HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), "LINKCURSOR");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(GetCursor(), hand);
  const ctl::Capture hover = ctl::CaptureClient(link_);
  EXPECT_TRUE(hover.AnyWhere(IsBlue));
  EXPECT_FALSE(hover.AnyWhere(IsDark));
  EXPECT_TRUE(HasUnderline(hover, IsBlue));
  hover.SaveBmp(ctl::ShotFolder() + "link_hover.bmp");

  // Another window of the thread takes the capture; the control takes it back at once.
  SetCapture(host_->get());
  EXPECT_EQ(GetCapture(), link_);

  // Off the control: black and plain at once, before any repaint is handled.
  MovePointer({kPointerAway.x + 300, kPointerAway.y + 400});
  EXPECT_EQ(GetCapture(), nullptr);
  const ctl::Capture after = ctl::CaptureClient(link_);
  EXPECT_TRUE(after.AnyWhere(IsDark));
  EXPECT_FALSE(after.AnyWhere(IsBlue));
  EXPECT_FALSE(HasUnderline(after, IsDark));
  normal.SaveBmp(ctl::ShotFolder() + "link_normal.bmp");
}

TEST_F(LinkTest, SystemRepaintShowsTheNormalLookUntilTheNextHoverChange) {
  MovePointer(LinkCentre());
  ASSERT_TRUE(ctl::CaptureClient(link_).AnyWhere(IsBlue));

  InvalidateRect(link_, nullptr, TRUE);
  UpdateWindow(link_);  // the system's WM_PAINT carries the normal colour
  const ctl::Capture repainted = ctl::CaptureClient(link_);
  EXPECT_TRUE(repainted.AnyWhere(IsDark));
  EXPECT_FALSE(repainted.AnyWhere(IsBlue));

  MovePointer(kPointerAway);
  MovePointer(LinkCentre());
  EXPECT_TRUE(HasUnderline(ctl::CaptureClient(link_), IsBlue));
}

TEST_F(LinkTest, TextIsCentredInTheWindow) {
  // The control's font, made the same way, gives the width the text must be centred by.
  HDC dc = GetWindowDC(link_);
  HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                           FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, FF_MODERN | FIXED_PITCH, "MS Sans Serif");
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32A(dc, kLinkText, static_cast<int>(sizeof(kLinkText) - 1), &extent);
  SelectObject(dc, previous);
  DeleteObject(font);
  ReleaseDC(link_, dc);
  ASSERT_GT(extent.cx, 0);
  ASSERT_LT(extent.cx, kLinkWidth);

  const int x = quarn::CentredTextX(kLinkWidth, extent.cx);
  const auto [first, last] = ctl::CaptureClient(link_).ColumnsWhere(IsDark);
  EXPECT_GE(first, x);
  EXPECT_LE(first, x + 2);  // a letter's side bearing
  EXPECT_LT(last, x + extent.cx);
  EXPECT_GE(last, x + extent.cx - 3);
}

TEST_F(LinkTest, ButtonReleaseOpensTheAddressAndLeavesTheWindowOpen) {
  static const std::string marker_program = ctl::ProgramFolder() + "controls_link_marker.exe";
  ASSERT_NE(GetFileAttributesA(marker_program.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(SetLinkAddress(link_, marker_program.c_str()));

  struct Case {
    const char* name;
    DWORD down;
    DWORD up;
  };
  const Case cases[] = {{"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                        {"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string marker_file = ctl::ProgramFolder() + "link_marker_" + c.name + ".txt";
    DeleteFileA(marker_file.c_str());
    SetEnvironmentVariableA("CONTROLS_LINK_MARKER", marker_file.c_str());

    MovePointer(LinkCentre());  // the control holds the capture: the click goes to it
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = c.down;
    clicks[1].mi.dwFlags = c.up;
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);

    EXPECT_TRUE(ctl::PumpUntil(
        [&] { return GetFileAttributesA(marker_file.c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000))
        << "the marker program did not run";
    EXPECT_TRUE(IsWindow(link_));
    EXPECT_TRUE(IsWindowVisible(host_->get()));
    DeleteFileA(marker_file.c_str());
  }
}

TEST_F(LinkTest, ReleaseWithoutAddressOpensNothing) {
  const std::string marker_file = ctl::ProgramFolder() + "link_marker_none.txt";
  DeleteFileA(marker_file.c_str());
  SetEnvironmentVariableA("CONTROLS_LINK_MARKER", marker_file.c_str());
  SendMessageA(link_, WM_LBUTTONUP, 0, 0);
  SendMessageA(link_, WM_RBUTTONUP, 0, 0);
  ctl::PumpFor(1000);
  EXPECT_EQ(GetFileAttributesA(marker_file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(IsWindow(link_));
}

TEST(HyperlinkLifecycle, EachNewWindowReleasesTheFontsOfThePreviousOne) {
  ctl::HostWindow host(100, 400, 400, 100);
  const auto open_and_close = [&host] {
    HWND link = CreateWindowExA(0, kHyperlinkClassName, kLinkText, WS_CHILD | WS_VISIBLE, 95, 40,
                                kLinkWidth, kLinkHeight, host.get(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (link == nullptr) return false;
    ctl::PumpFor(10);
    SendMessageA(link, WM_PAINT, RGB(0, 0, 255), -1);  // the hover font in use once
    DestroyWindow(link);
    return true;
  };
  ASSERT_TRUE(open_and_close());
  // The class keeps the last window's two fonts; further windows only replace them.
  const long baseline = ctl::CountGdiObjects();
  if (baseline < 0 && sizeof(void*) == 4) {
    // Wine gives a 32-bit process neither the GDI count nor the handle table; the x86-64
    // build of this test checks the same control code.
    GTEST_SKIP() << "GDI objects cannot be counted in a 32-bit process under Wine";
  }
  ASSERT_GE(baseline, 0) << "GDI objects cannot be counted here";
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(open_and_close());
  EXPECT_EQ(ctl::CountGdiObjects(), baseline);
}

}  // namespace
