#include "dialog_template.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "byte_reader.hpp"

namespace pbo::pe {
namespace {

// The extended form starts with its version (1) and the signature 0xFFFF where the plain
// form has its style; the system tells them apart the same way.
constexpr std::uint16_t kExtendedVersion = 1;
constexpr std::uint16_t kExtendedSignature = 0xFFFF;
// A menu, class or text field that holds an ordinal starts with this unit.
constexpr std::uint16_t kOrdinalMark = 0xFFFF;
// DS_SETFONT: the header ends with a font. DS_SHELLFONT includes this bit.
constexpr std::uint32_t kStyleSetFont = 0x40;
// Every control starts on a 4-byte boundary of the template.
constexpr std::size_t kControlAlignment = 4;
// The fewest bytes a control takes: its fixed fields, an empty class, an empty text and
// the creation data's size. A template's control count must fit in the bytes that follow.
constexpr std::size_t kPlainControlFixed = 18;
constexpr std::size_t kExtendedControlFixed = 24;
constexpr std::size_t kControlVariableLeast = 2 + 2 + 2;

std::size_t AlignmentAt(std::size_t offset) noexcept {
  return (kControlAlignment - offset % kControlAlignment) % kControlAlignment;
}

// A text as a template can hold it: it ends at its first zero unit, and a string field
// cannot start with the ordinal mark (the system would read an ordinal), so a leading
// U+FFFF becomes the replacement character.
std::u16string StorableText(std::u16string text) {
  if (const auto end = text.find(u'\0'); end != std::u16string::npos) {
    text.resize(end);
  }
  if (!text.empty() && text.front() == static_cast<char16_t>(kOrdinalMark)) {
    text.front() = u'\uFFFD';
  }
  return text;
}

}  // namespace

bool DialogTemplate::ReadNameOrOrdinal(ByteReader& reader, NameOrOrdinal& field) {
  const std::uint16_t first = reader.U16();
  if (first == kOrdinalMark) {
    field.isOrdinal = true;
    field.ordinal = reader.U16();
  } else if (first != 0) {
    field.text.push_back(static_cast<char16_t>(first));
    field.text += reader.String16();
  }
  return reader.ok();
}

void DialogTemplate::WriteNameOrOrdinal(std::vector<std::uint8_t>& out,
                                        const NameOrOrdinal& field) {
  if (field.isOrdinal) {
    PutU16(out, kOrdinalMark);
    PutU16(out, field.ordinal);
  } else {
    PutString16(out, field.text);
  }
}

bool DialogTemplate::hasFont() const noexcept {
  return (style_ & kStyleSetFont) != 0;
}

bool DialogTemplate::ReadHeader(ByteReader& reader, std::string& error) {
  if (extended_) {
    version_ = reader.U16();
    reader.Skip(2);  // the signature, checked by the caller
    helpId_ = reader.U32();
    exStyle_ = reader.U32();
    style_ = reader.U32();
  } else {
    style_ = reader.U32();
    exStyle_ = reader.U32();
  }
  const std::uint16_t count = reader.U16();
  x_ = reader.I16();
  y_ = reader.I16();
  cx_ = reader.I16();
  cy_ = reader.I16();
  if (!reader.ok()) {
    error = "the dialog template is shorter than its header";
    return false;
  }
  if (!ReadNameOrOrdinal(reader, menu_) || !ReadNameOrOrdinal(reader, windowClass_)) {
    error = "the dialog template's menu or class runs past its end";
    return false;
  }
  caption_ = reader.String16();
  if (!reader.ok()) {
    error = "the dialog template's caption runs past its end";
    return false;
  }
  if (hasFont()) {
    pointSize_ = reader.U16();
    if (extended_) {
      weight_ = reader.U16();
      italic_ = reader.U8();
      charset_ = reader.U8();
    }
    typeface_ = reader.String16();
    if (!reader.ok()) {
      error = "the dialog template's font runs past its end";
      return false;
    }
  }
  const std::size_t least =
      (extended_ ? kExtendedControlFixed : kPlainControlFixed) + kControlVariableLeast;
  if (count > reader.remaining() / least) {
    error = "the dialog template lists " + std::to_string(count) +
            " controls, more than its bytes can hold";
    return false;
  }
  controls_.resize(count);
  return true;
}

bool DialogTemplate::ReadControl(ByteReader& reader, Control& control, std::string& error) const {
  const auto alignment = reader.Bytes(AlignmentAt(reader.offset()));
  control.alignment.assign(alignment.begin(), alignment.end());
  if (extended_) {
    control.helpId = reader.U32();
    control.exStyle = reader.U32();
    control.style = reader.U32();
  } else {
    control.style = reader.U32();
    control.exStyle = reader.U32();
  }
  control.x = reader.I16();
  control.y = reader.I16();
  control.cx = reader.I16();
  control.cy = reader.I16();
  control.id = extended_ ? reader.U32() : reader.U16();
  if (!ReadNameOrOrdinal(reader, control.windowClass) || !ReadNameOrOrdinal(reader, control.text)) {
    error = "a control of the dialog template runs past its end";
    return false;
  }
  // The size word counts the creation data's bytes after it (as the resource compiler
  // writes it and the dialog manager skips it).
  const std::uint16_t extra = reader.U16();
  const auto data = reader.Bytes(extra);
  if (!reader.ok()) {
    error = "a control's creation data runs past the end of the dialog template";
    return false;
  }
  control.creationData.assign(data.begin(), data.end());
  return true;
}

std::optional<DialogTemplate> DialogTemplate::Read(std::span<const std::uint8_t> bytes,
                                                   std::string& error) {
  DialogTemplate result;
  {
    ByteReader probe(bytes);
    const std::uint16_t version = probe.U16();
    const std::uint16_t signature = probe.U16();
    result.extended_ = probe.ok() && signature == kExtendedSignature;
    if (result.extended_ && version != kExtendedVersion) {
      error = "the extended dialog template has version " + std::to_string(version) + ", not " +
              std::to_string(kExtendedVersion);
      return std::nullopt;
    }
  }
  ByteReader reader(bytes);
  if (!result.ReadHeader(reader, error)) {
    return std::nullopt;
  }
  for (Control& control : result.controls_) {
    if (!result.ReadControl(reader, control, error)) {
      return std::nullopt;
    }
  }
  const auto tail = reader.Bytes(reader.remaining());
  result.tail_.assign(tail.begin(), tail.end());
  return result;
}

void DialogTemplate::WriteHeader(std::vector<std::uint8_t>& out) const {
  if (extended_) {
    PutU16(out, version_);
    PutU16(out, kExtendedSignature);
    PutU32(out, helpId_);
    PutU32(out, exStyle_);
    PutU32(out, style_);
  } else {
    PutU32(out, style_);
    PutU32(out, exStyle_);
  }
  // Read caps the count by the bytes of a template, which a 16-bit field bounds.
  PutU16(out, static_cast<std::uint16_t>(controls_.size()));
  for (const std::int16_t v : {x_, y_, cx_, cy_}) {
    PutU16(out, static_cast<std::uint16_t>(v));
  }
  WriteNameOrOrdinal(out, menu_);
  WriteNameOrOrdinal(out, windowClass_);
  PutString16(out, caption_);
  if (hasFont()) {
    PutU16(out, pointSize_);
    if (extended_) {
      PutU16(out, weight_);
      PutU8(out, italic_);
      PutU8(out, charset_);
    }
    PutString16(out, typeface_);
  }
}

void DialogTemplate::WriteControl(std::vector<std::uint8_t>& out, const Control& control) const {
  // The alignment bytes as read when the control still starts at the same remainder, so
  // an unchanged template gives its own bytes; zeros otherwise.
  const std::size_t alignment = AlignmentAt(out.size());
  if (control.alignment.size() == alignment) {
    PutBytes(out, control.alignment);
  } else {
    out.insert(out.end(), alignment, 0);
  }
  if (extended_) {
    PutU32(out, control.helpId);
    PutU32(out, control.exStyle);
    PutU32(out, control.style);
  } else {
    PutU32(out, control.style);
    PutU32(out, control.exStyle);
  }
  for (const std::int16_t v : {control.x, control.y, control.cx, control.cy}) {
    PutU16(out, static_cast<std::uint16_t>(v));
  }
  if (extended_) {
    PutU32(out, control.id);
  } else {
    PutU16(out, static_cast<std::uint16_t>(control.id));
  }
  WriteNameOrOrdinal(out, control.windowClass);
  WriteNameOrOrdinal(out, control.text);
  PutU16(out, static_cast<std::uint16_t>(control.creationData.size()));
  PutBytes(out, control.creationData);
}

std::vector<std::uint8_t> DialogTemplate::Write() const {
  std::vector<std::uint8_t> out;
  WriteHeader(out);
  for (const Control& control : controls_) {
    WriteControl(out, control);
  }
  PutBytes(out, tail_);
  return out;
}

std::u16string DialogTemplate::caption() const {
  return caption_;
}

void DialogTemplate::SetCaption(std::u16string caption) {
  caption_ = StorableText(std::move(caption));
}

std::size_t DialogTemplate::controlCount() const noexcept {
  return controls_.size();
}

std::uint32_t DialogTemplate::controlId(std::size_t index) const {
  return controls_.at(index).id;
}

std::optional<std::u16string> DialogTemplate::controlText(std::size_t index) const {
  const Control& control = controls_.at(index);
  if (control.text.isOrdinal) {
    return std::nullopt;
  }
  return control.text.text;
}

bool DialogTemplate::SetControlText(std::uint32_t id, std::u16string text) {
  const auto it = std::find_if(controls_.begin(), controls_.end(),
                               [id](const Control& control) { return control.id == id; });
  if (it == controls_.end()) {
    return false;
  }
  it->text = NameOrOrdinal{false, 0, StorableText(std::move(text))};
  return true;
}

std::uint32_t DialogTemplate::controlStyle(std::size_t index) const {
  return controls_.at(index).style;
}

bool DialogTemplate::ShowTextAsWritten(std::uint32_t id) {
  constexpr std::uint16_t kStaticClass = 0x0082;
  constexpr std::uint32_t kNoPrefix = 0x80;  // SS_NOPREFIX
  constexpr std::uint32_t kTypeMask = 0x1F;  // SS_TYPEMASK
  // SS_LEFT, SS_CENTER, SS_RIGHT, SS_SIMPLE, SS_LEFTNOWORDWRAP: the types that show text.
  constexpr std::uint32_t kTextTypes[] = {0x0, 0x1, 0x2, 0xB, 0xC};
  const auto it = std::find_if(controls_.begin(), controls_.end(),
                               [id](const Control& control) { return control.id == id; });
  if (it == controls_.end()) {
    return false;
  }
  const NameOrOrdinal& windowClass = it->windowClass;
  std::u16string name = windowClass.text;
  for (char16_t& unit : name) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  const bool isStatic =
      windowClass.isOrdinal ? windowClass.ordinal == kStaticClass : name == u"static";
  const std::uint32_t type = it->style & kTypeMask;
  if (!isStatic ||
      std::find(std::begin(kTextTypes), std::end(kTextTypes), type) == std::end(kTextTypes)) {
    return false;
  }
  it->style |= kNoPrefix;
  return true;
}

}  // namespace pbo::pe
