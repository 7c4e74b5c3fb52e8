#include "version_info.hpp"

#include <cstdio>
#include <string_view>

#include "le_bytes.hpp"

namespace pbo::pe {
namespace {

inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kFixedLayoutVersion = 0x00010000;
inline constexpr std::uint32_t kFlagsMask = 0x3F;       // the flags defined: none is set
inline constexpr std::uint32_t kOsWindows32 = 0x40004;  // NT, 32-bit Windows
inline constexpr std::uint32_t kFileIsApplication = 1;
inline constexpr std::uint16_t kBinary = 0;
inline constexpr std::uint16_t kText = 1;
inline constexpr std::uint16_t kFixedBytes = 13 * 4;

// Blocks as the format nests them: a header (its length, its value's length, whether the
// value is text), a NUL-ended UTF-16 key, zeros up to a 32-bit boundary, the value, then
// the children, each starting on a 32-bit boundary. A block's length runs from its first
// byte to the end of its value or last child: the padding between children counts, the
// padding after the last does not.
class BlockWriter {
 public:
  std::size_t Begin(std::u16string_view key, std::uint16_t valueLength, std::uint16_t type) {
    Align();
    const std::size_t start = bytes_.size();
    Word(0);  // the length, set by End
    Word(valueLength);
    Word(type);
    Text(key);
    Align();
    return start;
  }

  void End(std::size_t start) {
    const std::size_t length = bytes_.size() - start;
    if (length > 0xFFFF) {
      tooLong_ = true;
      return;
    }
    PutLe16(bytes_, start, static_cast<std::uint16_t>(length));
  }

  void Word(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void Dword(std::uint32_t value) {
    Word(static_cast<std::uint16_t>(value));
    Word(static_cast<std::uint16_t>(value >> 16));
  }
  // The text and its NUL.
  void Text(std::u16string_view text) {
    for (const char16_t unit : text) Word(static_cast<std::uint16_t>(unit));
    Word(0);
  }
  void Align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }

  bool tooLong() const noexcept { return tooLong_; }
  std::vector<std::uint8_t>& bytes() noexcept { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool tooLong_ = false;
};

std::uint32_t High(const std::array<std::uint16_t, 4>& v) {
  return (static_cast<std::uint32_t>(v[0]) << 16) | v[1];
}
std::uint32_t Low(const std::array<std::uint16_t, 4>& v) {
  return (static_cast<std::uint32_t>(v[2]) << 16) | v[3];
}

// "040904B0": the table's language and code page as eight hex digits.
std::u16string TableKey(std::uint16_t language) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%04X%04X", static_cast<unsigned>(language),
                static_cast<unsigned>(kVersionTextCodePage));
  return std::u16string(digits, digits + 8);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteVersionDetails(const VersionDetails& details,
                                                             std::string& error) {
  for (const auto& [key, value] : details.texts) {
    if (key.empty() || key.find(u'\0') != std::u16string::npos ||
        value.find(u'\0') != std::u16string::npos) {
      error = "a version text or its name is empty or holds a NUL character";
      return std::nullopt;
    }
    // A value's length is counted in 16-bit units, its NUL included.
    if (value.size() >= 0xFFFF) {
      error = "a version text is longer than the version details can hold";
      return std::nullopt;
    }
  }
  BlockWriter out;
  const std::size_t root = out.Begin(u"VS_VERSION_INFO", kFixedBytes, kBinary);
  out.Dword(kFixedSignature);
  out.Dword(kFixedLayoutVersion);
  out.Dword(High(details.fileVersion));
  out.Dword(Low(details.fileVersion));
  out.Dword(High(details.productVersion));
  out.Dword(Low(details.productVersion));
  out.Dword(kFlagsMask);
  out.Dword(0);  // flags: not a debug, pre-release or patched build
  out.Dword(kOsWindows32);
  out.Dword(kFileIsApplication);
  out.Dword(0);  // subtype: none for an application
  out.Dword(0);  // date: none, so that the same project makes the same bytes
  out.Dword(0);

  const std::size_t strings = out.Begin(u"StringFileInfo", 0, kText);
  const std::size_t table = out.Begin(TableKey(details.language), 0, kText);
  for (const auto& [key, value] : details.texts) {
    const std::size_t text = out.Begin(key, static_cast<std::uint16_t>(value.size() + 1), kText);
    out.Text(value);
    out.End(text);
  }
  out.End(table);
  out.End(strings);

  const std::size_t variables = out.Begin(u"VarFileInfo", 0, kText);
  const std::size_t translation = out.Begin(u"Translation", 4, kBinary);
  out.Word(details.language);
  out.Word(kVersionTextCodePage);
  out.End(translation);
  out.End(variables);
  out.End(root);

  if (out.tooLong()) {
    error = "the version texts are longer than the version details can hold (64 KB)";
    return std::nullopt;
  }
  return std::move(out.bytes());
}

}  // namespace pbo::pe
