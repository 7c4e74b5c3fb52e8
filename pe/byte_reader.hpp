#pragma once
// Bounded little-endian reading and plain little-endian writing of resource formats.
// A ByteReader never reads past the end of its span: a read that does not fit fails,
// leaves the reader failed, and every later read fails too, so a parser can read a run
// of fields and check once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "le_bytes.hpp"

namespace pbo::pe {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t offset = 0) noexcept
      : bytes_(bytes), offset_(offset), ok_(offset <= bytes.size()) {}

  bool ok() const noexcept { return ok_; }
  std::size_t offset() const noexcept { return offset_; }
  std::size_t remaining() const noexcept { return ok_ ? bytes_.size() - offset_ : 0; }

  std::uint8_t U8() noexcept {
    const auto field = Bytes(1);
    return field.empty() ? 0 : field[0];
  }
  std::uint16_t U16() noexcept {
    const auto field = Bytes(2);
    return field.empty() ? 0 : Le16(field, 0);
  }
  std::uint32_t U32() noexcept {
    const auto field = Bytes(4);
    return field.empty() ? 0 : Le32(field, 0);
  }
  std::int16_t I16() noexcept { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() noexcept { return static_cast<std::int32_t>(U32()); }

  // The next `count` bytes, or an empty span (and a failed reader) when they do not fit.
  std::span<const std::uint8_t> Bytes(std::size_t count) noexcept {
    if (!ok_ || count > bytes_.size() - offset_) {
      ok_ = false;
      return {};
    }
    const auto result = bytes_.subspan(offset_, count);
    offset_ += count;
    return result;
  }
  void Skip(std::size_t count) noexcept { (void)Bytes(count); }

  // A zero-terminated UTF-16 string (the terminator is consumed, not returned).
  std::u16string String16() {
    std::u16string text;
    while (ok_) {
      const std::uint16_t unit = U16();
      if (!ok_ || unit == 0) {
        break;
      }
      text.push_back(static_cast<char16_t>(unit));
    }
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_;
  bool ok_;
};

inline void PutU8(std::vector<std::uint8_t>& out, std::uint8_t v) {
  out.push_back(v);
}
inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}
inline void PutBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
// The UTF-16 units of `text` and a terminating zero.
inline void PutString16(std::vector<std::uint8_t>& out, const std::u16string& text) {
  for (const char16_t unit : text) {
    PutU16(out, static_cast<std::uint16_t>(unit));
  }
  PutU16(out, 0);
}

}  // namespace pbo::pe
