// The scrolling text control as a real window: frames read back from the display, the
// worker observed through the ASM_STEP messages it sends, and its end observed through
// the process's thread and handle counts.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "Quarn_AboutScroller.hpp"
#include "Quarn_AboutScrollerProbe.hpp"
#include "scroll_geometry.hpp"
#include "ui_support.hpp"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 96;
constexpr DWORD kParkedDelayMs = 0x7FFFFFFF;  // one pause outlasts the test
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;

// ASM_STEP messages that reached the control, counted by a subclass procedure.
WNDPROC g_scroller_proc = nullptr;
LONG g_steps = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == ASM_STEP) ++g_steps;
  return CallWindowProcA(g_scroller_proc, window, message, wparam, lparam);
}

HWND CreateScroller(HWND parent) {
  return CreateWindowExA(0, kAboutScrollerClassName, "", WS_CHILD | WS_VISIBLE, 10, 10, kWidth,
                         kHeight, parent, reinterpret_cast<HMENU>(4003), GetModuleHandleA(nullptr),
                         nullptr);
}

void SetText(HWND scroller, const char* text) {
  SendMessageA(scroller, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void SetColours(HWND scroller, COLORREF text, COLORREF background) {
  SendMessageA(scroller, ASM_SETCOLORS, text, static_cast<LPARAM>(background));
}

class ScrollerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(host_->get(), nullptr);
    // A font without smoothing paints letters in exactly the text colour; a cell height
    // of 20 makes two lines measure 40 rows.
    font_ =
        CreateFontA(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Tahoma");
    ASSERT_NE(font_, nullptr);
  }

  void TearDown() override {
    if (scroller_ != nullptr) DestroyWindow(scroller_);
    DeleteObject(font_);
  }

  // A scroller whose first pause lasts `delay`; its steps are counted from creation on.
  void Create(DWORD delay) {
    g_steps = 0;
    scroller_ = CreateScroller(host_->get());
    ASSERT_NE(scroller_, nullptr);
    // Before any pumping the worker is still waiting in its first send, so its first
    // pause already takes this delay.
    SendMessageA(scroller_, ASM_SETDELAY, delay, 0);
    g_scroller_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(scroller_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    SendMessageA(scroller_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }

  // A scroller whose worker has made its one step and now sleeps: the offset is ours.
  void CreateParked() {
    Create(kParkedDelayMs);
    ASSERT_TRUE(ctl::PumpUntil([] { return g_steps >= 1; }, 5000));
    ctl::PumpFor(50);
  }

  ctl::Capture FrameAt(LONG offset) {
    SetAboutScrollerOffset(offset);
    InvalidateRect(scroller_, nullptr, TRUE);
    UpdateWindow(scroller_);
    return ctl::CaptureClient(scroller_);
  }

  // Height of `text` laid out as the control lays it out.
  int MeasureText(const char* text) {
    HDC window_dc = GetDC(scroller_);
    HDC memory = CreateCompatibleDC(window_dc);
    HGDIOBJ previous = SelectObject(memory, font_);
    RECT area{0, 0, kWidth, kHeight};
    DrawTextA(memory, text, -1, &area, kMeasureFlags);
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(scroller_, window_dc);
    return area.bottom - area.top;
  }

  // One host for the suite: destroying a top-level window costs seconds under Wine.
  static void SetUpTestSuite() { host_ = std::make_unique<ctl::HostWindow>(100, 100, 400, 200); }
  static void TearDownTestSuite() { host_.reset(); }

  static inline std::unique_ptr<ctl::HostWindow> host_;
  HFONT font_ = nullptr;
  HWND scroller_ = nullptr;
};

TEST(AboutScrollerGeometry, OffsetWrapsAtTheFrameAfterTextPlusWindowHeight) {
  struct Case {
    long offset;
    int textHeight;
    int windowHeight;
    long shown;
  };
  const Case cases[] = {
      {0, 40, 96, 0},   {1, 40, 96, 1},  {96, 40, 96, 96}, {136, 40, 96, 136}, {137, 40, 96, 0},
      {500, 40, 96, 0}, {96, 0, 96, 96}, {97, 0, 96, 0},   {0, 0, 0, 0},       {1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quarn::ScrollOffsetAfterWrapTest(c.offset, c.textHeight, c.windowHeight), c.shown)
        << "offset " << c.offset << ", TH " << c.textHeight << ", H " << c.windowHeight;
  }
  EXPECT_EQ(quarn::ScrollImageHeight(40, 96), 232);
}

TEST_F(ScrollerTest, FrameShowsTheImageRowsFromTheOffsetAndWrapsAfterTheLowerBand) {
  CreateParked();
  SetColours(scroller_, kGreen, kBlack);
  constexpr char kText[] = "First line\nSecond line";
  SetText(scroller_, kText);
  ASSERT_EQ(MeasureText(kText), 40) << "the font should give the 40-row text of the example";

  struct Case {
    LONG offset;
    int firstTextRow;  // -1: the frame is pure background
    int lastTextRow;
    LONG offsetAfterPaint;
  };
  const Case cases[] = {
      {0, -1, -1, 0},      // upper blank band
      {56, 40, 79, 56},    // text rows 96..135 of the image show at 40..79
      {96, 0, 39, 96},     // first line at the top edge
      {136, -1, -1, 136},  // lower blank band, no reset yet
      {137, -1, -1, 0},    // the frame after it starts again from the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset);
    const ctl::Capture frame = FrameAt(c.offset);
    EXPECT_EQ(AboutScrollerOffset(), c.offsetAfterPaint);
    const auto [first, last] = frame.RowsDifferentFrom(kBlack);
    if (c.firstTextRow < 0) {
      EXPECT_TRUE(frame.AllEqual(kBlack));
    } else {
      ASSERT_GE(first, c.firstTextRow);
      EXPECT_LE(last, c.lastTextRow);
      EXPECT_GE(first, 0);
    }
  }
}

TEST_F(ScrollerTest, ColoursSetByMessageAreReadBackAndPainted) {
  CreateParked();
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller_, ASM_GETTEXTCOLOR, 0, 0)),
            GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller_, ASM_GETBKCOLOR, 0, 0)),
            GetSysColor(COLOR_BTNFACE));
  SetText(scroller_, "Colours");

  const std::pair<COLORREF, COLORREF> cases[] = {
      {kGreen, kBlack}, {RGB(1, 2, 3), RGB(200, 100, 50)}, {RGB(255, 255, 255), RGB(0, 0, 128)}};
  for (const auto& [text, background] : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << "text " << text << ", background " << background);
    SetColours(scroller_, text, background);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller_, ASM_GETTEXTCOLOR, 0, 0)), text);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(scroller_, ASM_GETBKCOLOR, 0, 0)), background);

    EXPECT_TRUE(FrameAt(0).AllEqual(background));
    const ctl::Capture with_text = FrameAt(kHeight);
    EXPECT_TRUE(with_text.AnyWhere([&](COLORREF p) { return p == text; }));
    EXPECT_FALSE(with_text.AnyWhere([&](COLORREF p) { return p != text && p != background; }));
  }
}

TEST_F(ScrollerTest, EmptyTextPaintsPureBackgroundAtEveryOffset) {
  CreateParked();
  SetColours(scroller_, kGreen, kBlack);
  const LONG offsets[] = {0, 1, 48, 95, 96};
  for (LONG offset : offsets) {
    EXPECT_TRUE(FrameAt(offset).AllEqual(kBlack)) << "before any text, offset " << offset;
  }

  SetText(scroller_, "Some text");
  ASSERT_FALSE(FrameAt(kHeight).AllEqual(kBlack));
  SetText(scroller_, nullptr);  // clears the store
  for (LONG offset : offsets) {
    EXPECT_TRUE(FrameAt(offset).AllEqual(kBlack)) << "after a null text, offset " << offset;
  }
}

TEST_F(ScrollerTest, TextBeyond8191CharactersIsPaintedCutButReadBackWhole) {
  CreateParked();
  SetColours(scroller_, kGreen, kBlack);
  // 1023 lines of eight characters and a last one of seven fill the store exactly; what
  // follows would show as more lines below them if it were painted.
  std::string kept;
  for (int line = 0; line < 1023; ++line) kept += "xxxxxxx\n";
  kept += "xxxxxxx";
  ASSERT_EQ(kept.size(), 8191u);
  const std::string full = kept + "\nTAIL\nTAIL\nTAIL\nTAIL\nTAIL\nTAIL";
  SetText(scroller_, full.c_str());

  EXPECT_EQ(static_cast<size_t>(SendMessageA(scroller_, WM_GETTEXTLENGTH, 0, 0)), full.size());
  const int kept_height = MeasureText(kept.c_str());
  ASSERT_LT(kept_height, MeasureText(full.c_str()));

  // The stored text's last line at the top edge, then the frame just below it.
  const ctl::Capture last_line = FrameAt(kHeight + kept_height - 20);
  EXPECT_FALSE(last_line.AllEqual(kBlack));
  const ctl::Capture below = FrameAt(kHeight + kept_height);
  EXPECT_TRUE(below.AllEqual(kBlack)) << "characters after the 8191st were painted";
}

TEST_F(ScrollerTest, SetDelayPacesTheWorkerFromItsNextPause) {
  Create(0);  // step as fast as this thread handles ASM_STEP
  ctl::PumpFor(300);
  EXPECT_GE(g_steps, 20);

  SendMessageA(scroller_, ASM_SETDELAY, kParkedDelayMs, 0);
  ctl::PumpFor(100);  // the step under way ends; the next pause is the long one
  const LONG parked_at = g_steps;
  ctl::PumpFor(500);
  EXPECT_EQ(g_steps, parked_at);
}

TEST_F(ScrollerTest, MouseInputPassesThroughToTheWindowBeneath) {
  CreateParked();
  EXPECT_EQ(SendMessageA(scroller_, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTTRANSPARENT);
  RECT bounds{};
  GetWindowRect(scroller_, &bounds);
  const POINT centre{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(centre), host_->get());
}

TEST_F(ScrollerTest, SetFontRepaintsOnlyWhenAsked) {
  CreateParked();
  UpdateWindow(scroller_);
  HFONT other = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageA(scroller_, WM_SETFONT, reinterpret_cast<WPARAM>(other), FALSE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(scroller_, WM_GETFONT, 0, 0)), other);
  EXPECT_FALSE(GetUpdateRect(scroller_, nullptr, FALSE));
  SendMessageA(scroller_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(scroller_, WM_GETFONT, 0, 0)), font_);
  EXPECT_TRUE(GetUpdateRect(scroller_, nullptr, FALSE));
}

TEST_F(ScrollerTest, SecondWindowIsRefusedWhileOneExists) {
  CreateParked();
  SetColours(scroller_, kGreen, kBlack);
  SetText(scroller_, "Still here");

  EXPECT_EQ(CreateScroller(host_->get()), nullptr);
  // The refused window took nothing from the first: its text is still painted.
  EXPECT_FALSE(FrameAt(kHeight).AllEqual(kBlack));

  DestroyWindow(scroller_);
  scroller_ = CreateScroller(host_->get());
  EXPECT_NE(scroller_, nullptr);
}

TEST_F(ScrollerTest, ScrollsByItselfGreenOnBlack) {
  Create(10);
  SetColours(scroller_, kGreen, kBlack);
  SetText(scroller_,
          "This patch replaces the configuration of the addon.\nIt keeps a copy of the "
          "archive it changes.\nThank you for playing.");
  ctl::PumpFor(700);
  const ctl::Capture earlier = ctl::CaptureClient(scroller_);
  ctl::PumpFor(300);
  const ctl::Capture later = ctl::CaptureClient(scroller_);

  const auto green_or_black = [](COLORREF p) { return p == kGreen || p == kBlack; };
  for (const ctl::Capture* frame : {&earlier, &later}) {
    EXPECT_TRUE(frame->AnyWhere([](COLORREF p) { return p == kGreen; }));
    EXPECT_FALSE(frame->AnyWhere([&](COLORREF p) { return !green_or_black(p); }));
  }
  EXPECT_NE(earlier.pixels, later.pixels) << "the text did not move";
  earlier.SaveBmp(ctl::ShotFolder() + "scroller_earlier.bmp");
  later.SaveBmp(ctl::ShotFolder() + "scroller_later.bmp");
}

// One open-and-close: a scroller stepping as fast as it can (so its worker is nearly
// always waiting in its send to the window) destroyed by itself or with its host.
struct LifecycleFigures {
  DWORD longestDestroyMs = 0;
  LONG stepsAfterDestroy = 0;
};

bool OpenAndClose(HWND host, LifecycleFigures& figures) {
  HWND scroller = CreateScroller(host);
  if (scroller == nullptr) return false;
  // A paced worker while the window pumps: at delay 0 a worker that is quicker than the
  // window (on a slow processor) keeps a step pending at every moment, and the pump never
  // gets past handling sent messages.
  SendMessageA(scroller, ASM_SETDELAY, 1, 0);
  SetColours(scroller, kGreen, kBlack);
  SetText(scroller, "Opened and closed again");
  ctl::PumpFor(20);
  // Then the hardest moment to destroy at: the worker, at full speed, blocked in its send
  // to this thread, which does not pump until the window is gone.
  SendMessageA(scroller, ASM_SETDELAY, 0, 0);
  Sleep(20);
  const ULONGLONG before = GetTickCount64();
  DestroyWindow(scroller);
  figures.longestDestroyMs =
      std::max(figures.longestDestroyMs, static_cast<DWORD>(GetTickCount64() - before));
  const LONG offset = AboutScrollerOffset();
  ctl::PumpFor(20);
  figures.stepsAfterDestroy = std::max(figures.stepsAfterDestroy, AboutScrollerOffset() - offset);
  return true;
}

TEST(AboutScrollerLifecycle, RepeatedOpenAndCloseLeavesNoThreadHandleOrGdiObject) {
  ctl::HostWindow host(100, 100, 400, 200);
  LifecycleFigures figures;
  // One cycle first, so that what the system makes on first use is not counted; its
  // worker has ended once the thread count is back where it started.
  const size_t threads_at_start = ctl::CountProcessThreads();
  ASSERT_TRUE(OpenAndClose(host.get(), figures));
  ctl::PumpUntil([&] { return ctl::CountProcessThreads() <= threads_at_start; }, 3000);
  const size_t baseline_threads = ctl::CountProcessThreads();
  const long baseline_handles = ctl::CountKernelHandles();
  const long baseline_gdi = ctl::CountGdiObjects();

  for (int i = 0; i < 50; ++i) ASSERT_TRUE(OpenAndClose(host.get(), figures));

  EXPECT_TRUE(ctl::PumpUntil([&] { return ctl::CountProcessThreads() <= baseline_threads; }, 5000))
      << ctl::CountProcessThreads() << " threads, " << baseline_threads << " before";
  EXPECT_EQ(ctl::CountKernelHandles(), baseline_handles);
  EXPECT_EQ(ctl::CountGdiObjects(), baseline_gdi);
  // Destroying never waits for the worker, which at that moment waits in its send.
  EXPECT_LT(figures.longestDestroyMs, 500u);
  // A step the worker had begun before the stop request may still land; a worker that
  // went on stepping after its window was gone would add hundreds.
  EXPECT_LE(figures.stepsAfterDestroy, 1);
  std::printf(
      "lifecycle: %zu threads, %ld kernel handles, %ld GDI objects before and after 50 "
      "cycles; longest destroy %lu ms\n",
      baseline_threads, baseline_handles, baseline_gdi, figures.longestDestroyMs);
}

TEST(AboutScrollerLifecycle, ClosingTheHostWindowEndsTheWorker) {
  const size_t threads_at_start = ctl::CountProcessThreads();
  {
    ctl::HostWindow host(100, 100, 400, 200);
    HWND scroller = CreateScroller(host.get());
    ASSERT_NE(scroller, nullptr);
    SendMessageA(scroller, ASM_SETDELAY, 1, 0);  // paced, so the pump below returns in time
    ctl::PumpFor(50);
    EXPECT_GT(ctl::CountProcessThreads(), threads_at_start);
  }  // the host takes the scroller with it
  EXPECT_TRUE(ctl::PumpUntil([&] { return ctl::CountProcessThreads() <= threads_at_start; }, 5000));
}

}  // namespace
