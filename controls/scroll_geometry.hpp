#pragma once
// Geometry of one frame of the scrolling text. The off-screen image holds a blank band of
// the window's height H above the text and another below it, so the text of height TH
// enters at the bottom edge at offset 0 + 1 and has left at the top edge at offset TH + H.

namespace quarn {

// Rows of the off-screen image: upper band, text, lower band.
constexpr int ScrollImageHeight(int text_height, int window_height) {
  return text_height + 2 * window_height;
}

// The offset wraps at the first frame after the one that shows only the lower band.
constexpr bool ScrollOffsetWraps(long offset, int text_height, int window_height) {
  return offset > static_cast<long>(text_height) + window_height;
}

// The row of the image shown at the window's top edge once the wrap test has run.
constexpr long ScrollOffsetAfterWrapTest(long offset, int text_height, int window_height) {
  return ScrollOffsetWraps(offset, text_height, window_height) ? 0 : offset;
}

}  // namespace quarn
