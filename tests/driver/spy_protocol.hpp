#pragma once
// What the runner driver and the status spy inside patch.exe agree on.

#include "resource_ids.h"

namespace spy {

inline constexpr char kLogVariable[] = "PBO_SPY_LOG";
inline constexpr char kPauseVariable[] = "PBO_SPY_PAUSE_AT";
inline constexpr char kSpyReachedEvent[] = "Local\\PboRunnerSpy.Reached";
inline constexpr char kSpyResumeEvent[] = "Local\\PboRunnerSpy.Resume";
// A driver that never resumes does not hang the runner for good.
inline constexpr unsigned long kPauseLimitMs = 60000;
inline constexpr int kStatusLabelId = IDC_STATUS;
inline constexpr int kApplyButtonId = IDC_APPLY;

}  // namespace spy
