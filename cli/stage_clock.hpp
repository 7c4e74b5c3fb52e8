#pragma once
// Stage times of one patch for the benchmarks: with PBO_STAGE_TIMES set in the
// environment each stage's wall time goes to standard error as it ends ("stage unpack
// 0.112 s"); without it nothing is measured or printed.

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace pbo::tool {

class StageClock {
 public:
  StageClock() : on_(std::getenv("PBO_STAGE_TIMES") != nullptr), start_(Clock::now()) {}

  // Ends the stage running since the last call (or construction) as `name`.
  void Lap(const char* name) {
    if (!on_) return;
    const Clock::time_point now = Clock::now();
    std::fprintf(stderr, "stage %s %.3f s\n", name,
                 std::chrono::duration<double>(now - start_).count());
    start_ = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool on_;
  Clock::time_point start_;
};

}  // namespace pbo::tool
