/*
 * Keeps one status line on standard error up to date. Update drops calls that come too soon or
 * change nothing, and Draw derives the share, average speed and time left from the time since
 * construction. Finish erases the line only while drawn_ says one is showing, so the destructor's
 * call after an explicit one does nothing.
 */
#include "progress_bar.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace pbo::tool {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;

std::string FormatDuration(double seconds) {
  // Draw passes -1 while the speed is zero. Hours are not split off: 3725 seconds gives "62:05".
  if (seconds < 0 || seconds > 99 * 3600) return "--:--";
  const auto whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB"};
  auto value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Stops at the last unit, so 2048 GiB stays "2048.0 GiB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  }
  return text;
}

ProgressBar::ProgressBar(std::string label, std::uint64_t total, bool enabled)
    : label_(std::move(label)), total_(total), enabled_(enabled), start_(Clock::now()) {
  // Counts as a draw, so the first bar waits one interval unless the total is reached sooner.
  lastDraw_ = start_;
}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Update(std::uint64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (drawn_ && done == lastDrawn_) return;
  if (now - lastDraw_ < kRedrawInterval && done < total_) return;
  lastDraw_ = now;
  lastDrawn_ = done;
  Draw(done);
}

void ProgressBar::Draw(std::uint64_t done) {
  const double fraction =
      total_ == 0 ? 1.0 : static_cast<double>(std::min(done, total_)) / static_cast<double>(total_);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  const double speed = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  // The min keeps the unsigned subtraction from wrapping when done exceeds the total.
  const double left = speed > 0 ? static_cast<double>(total_ - std::min(done, total_)) / speed : -1;
  std::string bar(static_cast<std::size_t>(fraction * kBarWidth), '#');
  bar.resize(kBarWidth, '.');
  char line[256];
  // The carriage return overwrites the previous line, and the closing escape erases what a longer
  // one left behind.
  std::snprintf(line, sizeof line, "\r%s [%s] %3d%%  %s / %s  %s/s  %s left\x1b[K", label_.c_str(),
                bar.c_str(), static_cast<int>(fraction * 100), FormatBytes(done).c_str(),
                FormatBytes(total_).c_str(), FormatBytes(static_cast<std::uint64_t>(speed)).c_str(),
                FormatDuration(left).c_str());
  std::fputs(line, stderr);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (!enabled_ || !drawn_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace pbo::tool
