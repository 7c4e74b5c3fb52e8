#pragma once
// The tool's standard error: every failure is one line that names the path it concerns.

#include <string>
#include <string_view>

#include "platform.hpp"

namespace pbo::tool {

// Exit codes of every command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the work failed or found problems
inline constexpr int kExitUsage = 2;    // the command line was wrong

// "pbo: PATH: WHAT" on standard error.
void PrintError(std::string_view path, std::string_view what);

// The library's multi-line message texts (lines split by CR LF) joined into one line.
std::string OneLine(std::string_view text);

bool StandardErrorIsTerminal() noexcept;
bool StandardOutputIsTerminal() noexcept;

// Puts standard output into binary mode where the system distinguishes one (entry
// contents must pass unchanged).
void SetStandardOutputBinary() noexcept;

// A Reporter for the library's code the tool calls into: errors become error lines, and
// progress goes nowhere (the tool draws its own bar).
class ConsoleReporter final : public Reporter {
 public:
  void SetProgressRange(std::int32_t, std::int32_t) override {}
  void SetProgressPos(std::int32_t) override {}
  void SetLabelText(const std::string&) override {}
  void PumpMessages() override {}
  void ShowError(const std::string& text) override;

  bool failed() const noexcept { return failed_; }

 private:
  bool failed_ = false;
};

}  // namespace pbo::tool
