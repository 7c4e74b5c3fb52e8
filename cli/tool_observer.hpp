#pragma once
// How the tool follows an operation: its progress on the terminal bar, every problem of a
// single entry as an error line, counted so the command can tell how many went wrong (an
// entry written whole whose data ends before its block is a warning, not counted), and a
// stop asked for by a signal or console event, which ends the operation.

#include <cstddef>
#include <cstdint>

#include "console.hpp"
#include "ops/status.hpp"
#include "progress_bar.hpp"
#include "stop_signal.hpp"

namespace pbo::tool {

class ToolObserver final : public OperationObserver {
 public:
  explicit ToolObserver(ProgressBar& bar) noexcept : bar_(bar) {}

  void OnProgress(const ProgressStep& step) override {
    entriesDone_ = step.entriesDone;
    bytesDone_ = static_cast<std::uint64_t>(step.done);
    if (step.total > 0) bar_.SetTotal(static_cast<std::uint64_t>(step.total));
    if (step.done > 0) bar_.Update(static_cast<std::uint64_t>(step.done));
  }
  void OnProblem(const Status& problem) override {
    if (problem.code == StatusCode::kEntryShorterThanBlock) {
      PrintError(problem.path, "warning: " + Describe(problem));
      return;
    }
    ++problems_;
    PrintStatus(problem);
  }
  bool StopRequested() override { return tool::StopRequested(); }

  std::size_t problems() const noexcept { return problems_; }
  std::size_t entriesDone() const noexcept { return entriesDone_; }
  std::uint64_t bytesDone() const noexcept { return bytesDone_; }

 private:
  ProgressBar& bar_;
  std::size_t problems_ = 0;
  std::size_t entriesDone_ = 0;
  std::uint64_t bytesDone_ = 0;
};

}  // namespace pbo::tool
