#include "Quarn_AboutScroller.hpp"

#include <atomic>
#include <cstring>
#include <memory>

#include "Quarn_AboutScrollerProbe.hpp"
#include "gdi_scope.hpp"
#include "scroll_geometry.hpp"
#include "scroll_worker.hpp"

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(WNDCLASSEXA) == 48, "the shipping build registers a 48-byte class record");
#endif

namespace {

using quarn::GdiObject;
using quarn::MemoryDc;
using quarn::Selection;

// The control's own copy of its text: at most 8191 characters and the terminating zero.
constexpr std::size_t kTextStoreSize = 8192;
constexpr DWORD kInitialDelayMs = 75;

// Measuring breaks the lines at the window's width; drawing then uses the same breaks.
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
constexpr UINT kDrawFlags = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
static_assert(kMeasureFlags == 0x0C11 && kDrawFlags == 0x0811);

// The one state record of the class. Every window points at it through its user data;
// since it is shared, at most one window exists at a time (`window` says which). The
// delay and the font carry over to the next window; everything else is set anew at
// creation. Only `scrollOffset` and `delay` are touched by the worker thread.
struct ScrollerState {
  HFONT font = nullptr;  // set by WM_SETFONT; the host owns it
  std::atomic<LONG> scrollOffset{0};
  COLORREF textColour = 0;
  COLORREF backgroundColour = 0;
  std::atomic<DWORD> delay{kInitialDelayMs};
  HWND window = nullptr;
  quarn::ScrollWorker worker;
  std::unique_ptr<char[]> textStore;
};

constinit ScrollerState g_scroller;

ScrollerState* StateOf(HWND window) {
  return reinterpret_cast<ScrollerState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT OnCreate(HWND window, ScrollerState& state) {
  if (state.window != nullptr) return -1;  // the record serves one window only
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  state.scrollOffset.store(0);
  state.window = window;
  state.textStore = std::make_unique<char[]>(kTextStoreSize);  // all zero: empty text
  state.worker.Start({window, &state.scrollOffset, &state.delay});
  SendMessageA(window, ASM_SETCOLORS, GetSysColor(COLOR_BTNTEXT),
               static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
  return 0;
}

// The worker is told to stop and let go of; this thread never waits for it, since the
// worker may at this moment be waiting in its send to this very window.
void OnDestroy(HWND window, ScrollerState& state) {
  if (state.window != window) return;  // a window refused at creation owns nothing
  state.worker.Stop();
  state.textStore.reset();
  state.window = nullptr;
}

LRESULT OnSetText(HWND window, ScrollerState& state, WPARAM wparam, LPARAM lparam) {
  if (state.textStore != nullptr) {
    std::memset(state.textStore.get(), 0, kTextStoreSize);
    const auto* text = reinterpret_cast<const char*>(lparam);
    if (text != nullptr) lstrcpynA(state.textStore.get(), text, kTextStoreSize);
  }
  return DefWindowProcA(window, WM_SETTEXT, wparam, lparam);
}

// One frame, composed off screen and copied in one BitBlt: a blank band of the window's
// height, the text, another blank band; the window shows H rows from the offset on.
void PaintFrame(HWND window, ScrollerState& state) {
  quarn::PaintScope paint(window);
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;

  MemoryDc memory(paint.dc());
  if (!memory) return;
  Selection font(memory.get(), state.font);
  const char* text = state.textStore != nullptr ? state.textStore.get() : "";

  RECT measured = client;
  DrawTextA(memory.get(), text, -1, &measured, kMeasureFlags);
  const int text_height = measured.bottom - measured.top;

  GdiObject<HBITMAP> image(
      CreateCompatibleBitmap(paint.dc(), width, quarn::ScrollImageHeight(text_height, height)));
  if (!image) return;  // too large a text for one image: leave the frame as it was
  Selection image_selection(memory.get(), image.get());

  GdiObject<HBRUSH> brush(CreateSolidBrush(state.backgroundColour));
  const RECT whole{0, 0, width, quarn::ScrollImageHeight(text_height, height)};
  FillRect(memory.get(), &whole, brush.get());

  SetBkMode(memory.get(), TRANSPARENT);
  SetTextColor(memory.get(), state.textColour);
  RECT text_area{client.left, height, client.left + width,
                 quarn::ScrollImageHeight(text_height, height)};
  DrawTextA(memory.get(), text, -1, &text_area, kDrawFlags);

  if (quarn::ScrollOffsetWraps(state.scrollOffset.load(), text_height, height)) {
    state.scrollOffset.exchange(0);
  }
  BitBlt(paint.dc(), client.left, client.top, width, height, memory.get(), client.left,
         static_cast<int>(state.scrollOffset.load()), SRCCOPY);
}

LRESULT HandleMessage(HWND window, ScrollerState& state, UINT message, WPARAM wparam,
                      LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy(window, state);
      return 0;
    case WM_SETTEXT:
      return OnSetText(window, state, wparam, lparam);
    case WM_SETFONT:
      state.font = reinterpret_cast<HFONT>(wparam);
      if (lparam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state.font);
    case WM_PAINT:
      PaintFrame(window, state);
      return 0;
    case WM_ERASEBKGND:  // the frame covers the whole window
    case WM_TIMER:       // the control sets no timer of its own
      return 1;
    case WM_NCHITTEST:  // the mouse passes through to the window beneath
      return HTTRANSPARENT;
    case ASM_GETTEXTCOLOR:
      return static_cast<LRESULT>(state.textColour);
    case ASM_GETBKCOLOR:
      return static_cast<LRESULT>(state.backgroundColour);
    case ASM_SETCOLORS:  // shown from the next frame on
      state.textColour = static_cast<COLORREF>(wparam);
      state.backgroundColour = static_cast<COLORREF>(lparam);
      return 0;
    case ASM_SETDELAY:  // the worker's next pause takes it
      state.delay.exchange(static_cast<DWORD>(wparam));
      return 0;
    case ASM_STEP:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK AboutScrollerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return OnCreate(window, g_scroller);
  ScrollerState* state = StateOf(window);
  if (state == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return HandleMessage(window, *state, message, wparam, lparam);
}

}  // namespace

bool RegisterAboutScroller() {
  WNDCLASSEXA info{};
  info.cbSize = sizeof(info);
  if (!GetClassInfoExA(nullptr, "STATIC", &info)) return false;
  // Class style, class extra bytes, icons and cursor stay as "STATIC" has them.
  info.cbSize = sizeof(info);
  info.lpfnWndProc = AboutScrollerProc;
  info.lpszClassName = kAboutScrollerClassName;
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  info.hInstance = nullptr;
  info.cbWndExtra = 0;
  info.lpszMenuName = nullptr;
  return RegisterClassExA(&info) != 0;
}

void UnregisterAboutScroller() {
  UnregisterClassA(kAboutScrollerClassName, nullptr);
}

LONG AboutScrollerOffset() {
  return g_scroller.scrollOffset.load();
}

void SetAboutScrollerOffset(LONG offset) {
  g_scroller.scrollOffset.store(offset);
}
