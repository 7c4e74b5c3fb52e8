#pragma once
// Where the hyperlink label starts its text: centred on the window, each half truncated
// toward zero, so a text wider than the window starts left of it and is cut on both sides.

namespace quarn {

constexpr int CentredTextX(int window_width, int text_width) {
  return window_width / 2 - text_width / 2;
}

}  // namespace quarn
