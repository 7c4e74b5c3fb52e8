/*
 * Turns an operation's callbacks into calls on a Reporter. Stages and progress go through
 * ShowPosition and ShowLabel, which drop repeats, and Forget clears their memory once the caller's
 * windows have run. OnProblem shows or counts problems during the work; afterwards ReportResult
 * takes that count and decides on the closing box.
 */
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

void ReportingObserver::ShowPosition(std::int32_t position) {
  // An empty optional equals no position, so the first report is sent even when it is 0.
  if (shownPosition_ == position) return;
  reporter_.SetProgressPos(position);
  shownPosition_ = position;
}

void ReportingObserver::ShowLabel(const std::string& text) {
  if (shownLabel_ == text) return;
  reporter_.SetLabelText(text);
  shownLabel_ = text;
}

void ReportingObserver::Forget() noexcept {
  shownPosition_.reset();
  shownLabel_.reset();
}

void ReportingObserver::ShowBox(const std::string& text) {
  reporter_.ShowError(text);
  // The box runs the caller's windows while it waits for the user.
  Forget();
}

void ReportingObserver::OnStage(Stage stage) {
  switch (stage) {
    case Stage::kStarted:
      // The range goes first, since a progress bar keeps its position within the range it has at
      // that moment.
      reporter_.SetProgressRange(0, kProgressBarMax);
      ShowPosition(0);
      break;
    case Stage::kLoading:
      ShowLabel("load file");
      break;
    case Stage::kReadingEntries:
      ShowLabel("read entries");
      break;
    case Stage::kWriting:
      ShowLabel("0 %");
      break;
  }
}

void ReportingObserver::OnProgress(const ProgressStep& step) {
  const ProgressView view = ComputeProgress(AsCount(step.done), AsCount(step.total));
  ShowPosition(view.barPosition);
  ShowLabel(view.label);
  if (reporter_.PumpMessages()) Forget();
}

void ReportingObserver::OnProblem(const Status& problem) {
  switch (problem.code) {
    case StatusCode::kEntryShorterThanBlock:
      // Written whole; the block's length is the archive's affair, not the user's.
    case StatusCode::kLinkNotPacked:
    case StatusCode::kDanglingLinkNotPacked:
    case StatusCode::kSpecialNotPacked:
      return;
    // Leaves entryBoxes_ alone: mismatches neither use up the limit below nor are held back by it.
    case StatusCode::kChecksumMismatch:
      ShowBox(BoxText(problem));
      return;
    default:
      // With the limit at 10, thirteen failed entries give ten boxes and leave unshownEntries_ at
      // 3.
      if (entryBoxes_ == kMostEntryBoxes) {
        ++unshownEntries_;
        return;
      }
      ++entryBoxes_;
      ShowBox(BoxText(problem));
      return;
  }
}

bool ReportResult(Reporter& reporter, const Status& status, std::size_t unshownEntries) {
  if (status) return true;
  // When entries failed but each had its box, nothing more is shown and the result is still false.
  if (status.code != StatusCode::kEntriesNotWritten) {
    reporter.ShowError(BoxText(status));
  } else if (unshownEntries > 0) {
    reporter.ShowError(BoxText(status) + "\r\n" + std::to_string(unshownEntries) +
                       " more files were not written.");
  }
  return false;
}

}  // namespace pbo::dll
