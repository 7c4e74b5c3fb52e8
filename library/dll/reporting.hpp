#pragma once
// The DLL's way of reporting an operation: stages, progress and problems become the
// progress bar, label texts, message pumping and error boxes its callers have always
// seen, in the same order.

#include <cstdint>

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
  // Each entry that is not written whole, and each checksum that disagrees, is shown in a
  // box naming it; compressed data that ends before its block (written whole) passes
  // silently.
  void OnProblem(const Status& problem) override;

 private:
  Reporter& reporter_;
};

// Shows a failed status in its box (an unpacking that went on after failed entries has
// shown theirs already); true when the status is a success.
bool ReportResult(Reporter& reporter, const Status& status);

}  // namespace pbo::dll
