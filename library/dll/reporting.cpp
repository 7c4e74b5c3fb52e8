#include "reporting.hpp"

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
  // Compressed data that ends before its block is written whole; the block's length is
  // the archive's affair, not the user's.
  if (problem.code == StatusCode::kEntryShorterThanBlock) return;
  reporter_.ShowError(BoxText(problem));
}

bool ReportResult(Reporter& reporter, const Status& status) {
  if (status) return true;
  // Every entry that was not written has had its own box already.
  if (status.code != StatusCode::kEntriesNotWritten) reporter.ShowError(BoxText(status));
  return false;
}

}  // namespace pbo::dll
