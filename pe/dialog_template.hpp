#pragma once
// A dialog template resource (the plain form and the extended one) read into a record and
// written back, so that its caption and its controls' texts can be changed. Everything
// the texts do not touch (styles, positions, classes, fonts, creation data) is written
// back as it was read: a template read and written unchanged gives its own bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pbo::pe {

class DialogTemplate {
 public:
  static std::optional<DialogTemplate> Read(std::span<const std::uint8_t> bytes,
                                            std::string& error);
  std::vector<std::uint8_t> Write() const;

  std::u16string caption() const;
  void SetCaption(std::u16string caption);
  std::size_t controlCount() const noexcept;
  // The control's id (an id of -1 reads as 0xFFFF in the plain form) and its text when the
  // text is a string (not a resource ordinal).
  std::uint32_t controlId(std::size_t index) const;
  std::optional<std::u16string> controlText(std::size_t index) const;
  // Sets the text of the first control with `id`; false when there is none.
  bool SetControlText(std::uint32_t id, std::u16string text);

 private:
  // The parsed header and controls (the implementation's choice).
};

}  // namespace pbo::pe
