#pragma once
// Reports of a running export to the caller's windows: a standard progress bar, a text
// window for the stage words and percentages, and message boxes owned by the caller's
// window. Every report is a synchronous message to a window of the calling thread.

#include <windows.h>

#include "pump_pacer.hpp"
#include "reporter.hpp"

namespace pbo::dll {

// The caption of every error box the library shows.
inline constexpr char kErrorCaption[] = "Error has occured";

class Win32Reporter final : public Reporter {
 public:
  // Any of the three handles may be null: a null owner gives boxes without an owner, and
  // reports to a null bar or label are lost.
  Win32Reporter(HWND owner, HWND progressBar, HWND percentLabel) noexcept
      : owner_(owner), progressBar_(progressBar), percentLabel_(percentLabel) {}

  void SetProgressRange(std::int32_t low, std::int32_t high) override;
  void SetProgressPos(std::int32_t position) override;
  void SetLabelText(const std::string& text) override;
  // Drains the queue at the first report and then at most once per kPumpIntervalMs.
  bool PumpMessages() override;
  void ShowError(const std::string& text) override;

 private:
  HWND owner_;
  HWND progressBar_;
  HWND percentLabel_;
  PumpPacer pacer_;
};

}  // namespace pbo::dll
