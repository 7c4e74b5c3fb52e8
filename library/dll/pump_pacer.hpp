#pragma once
// How often the DLL drains its caller's message queue. Progress comes every thousand bytes
// or so, far more often than windows need to run; each drain costs a round trip through
// the window system and usually a repaint of the label, which on a slow system outweighs
// the work being reported. So the queue is drained at the first report of a call and then
// only once `interval` milliseconds have passed since the last drain: the caller's windows
// still run many times a second, and a message posted before the call is still handled
// inside it.

#include <cstdint>

namespace pbo::dll {

// Long enough to spare most drains of a fast operation, short enough that the caller's
// windows answer within what a person notices as a pause.
inline constexpr std::uint32_t kPumpIntervalMs = 50;

class PumpPacer {
 public:
  explicit constexpr PumpPacer(std::uint32_t intervalMs = kPumpIntervalMs) noexcept
      : interval_(intervalMs) {}

  // Whether to drain now, given a millisecond clock that counts up and may wrap around
  // (a 32-bit tick count does so after 49 days); when true, `now` becomes the last drain.
  constexpr bool Due(std::uint32_t now) noexcept {
    // Unsigned difference: correct across the clock's wrap.
    if (drained_ && static_cast<std::uint32_t>(now - last_) < interval_) return false;
    drained_ = true;
    last_ = now;
    return true;
  }

 private:
  std::uint32_t interval_;
  std::uint32_t last_ = 0;
  bool drained_ = false;
};

}  // namespace pbo::dll
