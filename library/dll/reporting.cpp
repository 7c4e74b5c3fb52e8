#include "reporting.hpp"

#include <string>

#include "box_text.hpp"
#include "core/progress.hpp"

namespace pbo::dll {

namespace {

// The 32-bit counts of the archive format wrap; the view is computed as they would.
std::int32_t AsCount(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

void ReportingObserver::OnStage(Stage stage) {
  switch (stage) {
    case Stage::kStarted:
      reporter_.SetProgressRange(0, kProgressBarMax);
      reporter_.SetProgressPos(0);
      break;
    case Stage::kLoading:
      reporter_.SetLabelText("load file");
      break;
    case Stage::kReadingEntries:
      reporter_.SetLabelText("read entries");
      break;
    case Stage::kWriting:
      reporter_.SetLabelText("0 %");
      break;
  }
}

void ReportingObserver::OnProgress(const ProgressStep& step) {
  const ProgressView view = ComputeProgress(AsCount(step.done), AsCount(step.total));
  reporter_.SetProgressPos(view.barPosition);
  reporter_.SetLabelText(view.label);
  reporter_.PumpMessages();
}

void ReportingObserver::OnProblem(const Status& problem) {
  switch (problem.code) {
    case StatusCode::kEntryShorterThanBlock:
      // Written whole; the block's length is the archive's affair, not the user's.
    case StatusCode::kLinkNotPacked:
    case StatusCode::kDanglingLinkNotPacked:
    case StatusCode::kSpecialNotPacked:
      return;
    case StatusCode::kChecksumMismatch:
      reporter_.ShowError(BoxText(problem));
      return;
    default:
      if (entryBoxes_ == kMostEntryBoxes) {
        ++unshownEntries_;
        return;
      }
      ++entryBoxes_;
      reporter_.ShowError(BoxText(problem));
      return;
  }
}

bool ReportResult(Reporter& reporter, const Status& status, std::size_t unshownEntries) {
  if (status) return true;
  if (status.code != StatusCode::kEntriesNotWritten) {
    reporter.ShowError(BoxText(status));
  } else if (unshownEntries > 0) {
    reporter.ShowError(BoxText(status) + "\r\n" + std::to_string(unshownEntries) +
                       " more files were not written.");
  }
  return false;
}

}  // namespace pbo::dll
