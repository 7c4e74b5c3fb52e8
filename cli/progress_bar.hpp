#pragma once
// A one-line progress bar on standard error: percent, bytes, speed and time left. It
// draws only when enabled (a terminal and no --quiet) and at most a few times a second,
// and clears its line when done so later output starts on a clean line.

#include <chrono>
#include <cstdint>
#include <string>

namespace pbo::tool {

class ProgressBar {
 public:
  ProgressBar(std::string label, std::uint64_t total, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Called from one thread only; `done` counts toward the total given at construction.
  void Update(std::uint64_t done);
  // For work whose size is known only once it has begun.
  void SetTotal(std::uint64_t total) noexcept { total_ = total; }
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(std::uint64_t done);

  std::string label_;
  std::uint64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::uint64_t lastDrawn_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// "12.3 MiB" and the like.
std::string FormatBytes(std::uint64_t bytes);

}  // namespace pbo::tool
