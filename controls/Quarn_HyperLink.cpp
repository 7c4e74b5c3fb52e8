#include "Quarn_HyperLink.hpp"

#include <shellapi.h>

#include "gdi_scope.hpp"
#include "link_geometry.hpp"

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(WNDCLASSEXA) == 48, "the shipping build registers a 48-byte class record");
#endif

namespace {

using quarn::GdiObject;

constexpr char kAddressProperty[] = "LINKCURSOR";  // holds a pointer to the address text
constexpr char kCursorResource[] = "LINKCURSOR";
constexpr char kFontFace[] = "MS Sans Serif";
constexpr int kFontPoints = 8;
constexpr int kTextBufferSize = 1024;  // at most 1023 characters are shown
constexpr LPARAM kPaintNow = -1;       // WM_PAINT lParam: paint into the window DC at once

constexpr UINT kClassStyle = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
static_assert(kClassStyle == 0x4003);
constexpr BYTE kPitchAndFamily = FF_MODERN | FIXED_PITCH;
static_assert(kPitchAndFamily == 0x31);

// Values shared by every window of the class, filled anew by each WM_CREATE. The fonts a
// new window brings replace, and release, those of the window before it; painting always
// selects the current ones and puts the previous font back, so a replaced font is never
// left selected anywhere.
struct LinkClassValues {
  HCURSOR cursor = nullptr;
  GdiObject<HFONT> normalFont;
  GdiObject<HFONT> hoverFont;
  COLORREF normalColour = 0;
  COLORREF hoverColour = 0;
};

constinit LinkClassValues g_link;

HFONT CreateLinkFont(HWND window, bool underlined) {
  int pixels_per_inch = 96;
  {
    quarn::WindowDc dc(window);
    if (dc.get() != nullptr) pixels_per_inch = GetDeviceCaps(dc.get(), LOGPIXELSY);
  }
  return CreateFontA(-MulDiv(kFontPoints, pixels_per_inch, 72), 0, 0, 0, FW_NORMAL, FALSE,
                     underlined ? 0xFFFFFFFFu : 0u, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, PROOF_QUALITY, kPitchAndFamily, kFontFace);
}

void LoadClassValues(HWND window) {
  auto module = reinterpret_cast<HINSTANCE>(GetClassLongPtrA(window, GCLP_HMODULE));
  g_link.cursor = LoadCursorA(module, kCursorResource);
  g_link.normalFont = GdiObject<HFONT>(CreateLinkFont(window, false));
  g_link.hoverFont = GdiObject<HFONT>(CreateLinkFont(window, true));
  g_link.normalColour = RGB(0, 0, 0);
  g_link.hoverColour = RGB(0, 0, 255);
}

void PaintLink(HWND window, HDC dc, COLORREF colour) {
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));

  HFONT font = colour == g_link.normalColour ? g_link.normalFont.get() : g_link.hoverFont.get();
  quarn::Selection selection(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);

  char text[kTextBufferSize] = {};
  const auto length = static_cast<int>(
      SendMessageA(window, WM_GETTEXT, kTextBufferSize, reinterpret_cast<LPARAM>(text)));
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  RECT bounds{};
  GetWindowRect(window, &bounds);
  ExtTextOutA(dc, quarn::CentredTextX(bounds.right - bounds.left, extent.cx), 0, 0, nullptr, text,
              static_cast<UINT>(length), nullptr);
}

// Hover while this window holds the mouse capture: whoever holds it, a pointer found
// outside the window ends the hover, and one found inside takes the capture.
void HoverTest(HWND window) {
  POINT pointer{};
  GetCursorPos(&pointer);
  RECT bounds{};
  GetWindowRect(window, &bounds);
  if (PtInRect(&bounds, pointer)) {
    if (GetCapture() == window) return;
    SetCapture(window);
    SetCursor(g_link.cursor);
    SendMessageA(window, WM_PAINT, g_link.hoverColour, kPaintNow);
  } else {
    ReleaseCapture();
    SendMessageA(window, WM_PAINT, g_link.normalColour, kPaintNow);
  }
}

void OpenAddress(HWND window) {
  const auto* address = static_cast<const char*>(GetPropA(window, kAddressProperty));
  if (address == nullptr) return;
  // The result is not reported: an address no program opens fails silently.
  ShellExecuteA(nullptr, "open", address, "", "", SW_SHOWNORMAL);
}

LRESULT CALLBACK HyperlinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
      LoadClassValues(window);
      SendMessageA(window, WM_CAPTURECHANGED, 0, 0);  // settle the hover state at once
      return result;
    }
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED:
      HoverTest(window);
      return 0;
    case WM_PAINT: {
      const auto colour = static_cast<COLORREF>(wparam);
      if (lparam == kPaintNow) {
        quarn::WindowDc dc(window);
        if (dc.get() != nullptr) PaintLink(window, dc.get(), colour);
      } else {
        quarn::PaintScope paint(window);
        PaintLink(window, paint.dc(), colour);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      OpenAddress(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

bool RegisterHyperlink(HINSTANCE module) {
  WNDCLASSEXA info{};
  info.cbSize = sizeof(info);
  info.style = kClassStyle;
  info.lpfnWndProc = HyperlinkProc;
  info.hInstance = module;
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
  info.lpszClassName = kHyperlinkClassName;
  return RegisterClassExA(&info) != 0;
}

BOOL SetLinkAddress(HWND window, const char* address) {
  // The property holds the caller's pointer; the text itself is never written through it.
  return SetPropA(window, kAddressProperty, const_cast<char*>(address));
}
