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

class ByteReader;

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
  // Both setters store a text as a template can hold it: it ends at its first zero unit,
  // and a leading U+FFFF (which would read back as an ordinal) becomes U+FFFD.
  bool SetControlText(std::uint32_t id, std::u16string text);
  std::uint32_t controlStyle(std::size_t index) const;
  // Marks the first control with `id`, a static control showing text, so that its text
  // shows as written: an '&' stays an '&' instead of underlining the next character
  // (SS_NOPREFIX). False, nothing changed, when there is no such control or it is of
  // another class or shows a picture, where the same bit means something else.
  bool ShowTextAsWritten(std::uint32_t id);

 private:
  // A menu, class or text field: a string (empty for none) or a resource ordinal.
  struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::u16string text;
  };
  struct Control {
    std::vector<std::uint8_t> alignment;  // the bytes before it up to a 4-byte boundary, as read
    std::uint32_t helpId = 0;             // extended form only
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t id = 0;  // 16 bits in the plain form
    NameOrOrdinal windowClass;
    NameOrOrdinal text;
    std::vector<std::uint8_t> creationData;
  };

  static bool ReadNameOrOrdinal(ByteReader& reader, NameOrOrdinal& field);
  static void WriteNameOrOrdinal(std::vector<std::uint8_t>& out, const NameOrOrdinal& field);
  bool ReadHeader(ByteReader& reader, std::string& error);
  bool ReadControl(ByteReader& reader, Control& control, std::string& error) const;
  void WriteHeader(std::vector<std::uint8_t>& out) const;
  void WriteControl(std::vector<std::uint8_t>& out, const Control& control) const;
  bool hasFont() const noexcept;

  bool extended_ = false;
  std::uint16_t version_ = 1;  // extended form: the template's version, 1
  std::uint32_t helpId_ = 0;   // extended form only
  std::uint32_t exStyle_ = 0;
  std::uint32_t style_ = 0;
  std::int16_t x_ = 0, y_ = 0, cx_ = 0, cy_ = 0;
  NameOrOrdinal menu_;
  NameOrOrdinal windowClass_;
  std::u16string caption_;
  // The font, present when the style asks for one; weight, italic and charset are in the
  // extended form only.
  std::uint16_t pointSize_ = 0;
  std::uint16_t weight_ = 0;
  std::uint8_t italic_ = 0;
  std::uint8_t charset_ = 0;
  std::u16string typeface_;
  std::vector<Control> controls_;
  std::vector<std::uint8_t> tail_;  // bytes after the last control, as read
};

}  // namespace pbo::pe
