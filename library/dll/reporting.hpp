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
  // A checksum that disagrees is shown in a box; the other entry problems (names that
  // are never written) pass silently, as they always have.
  void OnProblem(const Status& problem) override;

 private:
  Reporter& reporter_;
};

// Shows a failed status in its box; true when the status is a success.
bool ReportResult(Reporter& reporter, const Status& status);

}  // namespace pbo::dll
