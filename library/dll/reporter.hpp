#pragma once
// Where the DLL's reports go: the caller's progress bar, its label for the stage words
// and percentages, its message queue, and error boxes. Called on the caller's thread, in
// the order the reporting rules give.

#include <cstdint>
#include <string>

namespace pbo::dll {

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void SetProgressRange(std::int32_t low, std::int32_t high) = 0;
  virtual void SetProgressPos(std::int32_t position) = 0;
  virtual void SetLabelText(const std::string& text) = 0;
  // Lets the caller's windows run when it is time to; a quit request met here is dropped,
  // never acted on. True when they did run (their handlers may have changed the bar or
  // the label, a nested call among them); false when the drain was not due.
  virtual bool PumpMessages() = 0;
  // One error box (text with "\r\n" line breaks); returns when the user has closed it.
  // The caller's windows run while it is shown.
  virtual void ShowError(const std::string& text) = 0;
};

// The lParam of PBM_SETRANGE: low in the lower 16 bits, high in the upper 16 bits, each
// cut to 16 bits.
constexpr std::uint32_t PackProgressRange(std::int32_t low, std::int32_t high) noexcept {
  return (static_cast<std::uint32_t>(low) & 0xFFFFu) |
         ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16);
}

}  // namespace pbo::dll
