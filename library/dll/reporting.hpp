#pragma once
// The DLL's way of reporting an operation: stages, progress and problems become the
// progress bar, label texts, message pumping and error boxes its callers have always
// seen, in the same order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ops/status.hpp"
#include "reporter.hpp"

namespace pbo::dll {

class ReportingObserver final : public OperationObserver {
 public:
  explicit ReportingObserver(Reporter& reporter) noexcept : reporter_(reporter) {}

  // kStarted: the bar's range 0..1000 and position 0; kLoading: "load file";
  // kReadingEntries: "read entries"; kWriting: "0 %".
  void OnStage(Stage stage) override;
  // The bar to done / total in tenths of a percent, the label to the whole percentage
  // followed by " %", then the caller's windows run. A total of 0 shows the work as
  // complete.
  void OnProgress(const ProgressStep& step) override;
  // Each checksum that disagrees is shown in a box naming the entry, and so is each entry
  // that is not written whole, up to kMostEntryBoxes of them: a full disk or a badly
  // damaged archive would otherwise stop the user at thousands of boxes. The others are
  // counted. Compressed data that ends before its block (written whole) and items a pack
  // leaves out (links, devices) pass silently, as they always did.
  void OnProblem(const Status& problem) override;

  // Entries not written whole that had no box of their own.
  std::size_t unshownEntries() const noexcept { return unshownEntries_; }

 private:
  // A position or text is sent only when it differs from the last one sent to that
  // control. Progress comes every thousand bytes, far more often than the percentage
  // moves, and every message costs a round trip to the control even when it changes
  // nothing (measured: a third of a runner's patch went into repeats). Every distinct
  // value still reaches the control, in order. Once the caller's windows have run, what
  // was sent is forgotten: their handlers (a nested call among them) may have changed
  // the controls, and the next report must put this call's value back.
  void ShowPosition(std::int32_t position);
  void ShowLabel(const std::string& text);
  void Forget() noexcept;
  void ShowBox(const std::string& text);

  Reporter& reporter_;
  std::optional<std::int32_t> shownPosition_;
  std::optional<std::string> shownLabel_;
  std::size_t entryBoxes_ = 0;
  std::size_t unshownEntries_ = 0;
};

inline constexpr std::size_t kMostEntryBoxes = 10;

// Shows a failed status in its box and returns false; true when the status is a success.
// An unpacking that went on after failed entries has shown theirs already: it gets a box
// only for the `unshownEntries` that had none, with their number.
bool ReportResult(Reporter& reporter, const Status& status, std::size_t unshownEntries = 0);

}  // namespace pbo::dll
