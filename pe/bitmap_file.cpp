#include "bitmap_file.hpp"

#include <cstdint>

#include "byte_reader.hpp"

namespace pbo::pe {
namespace {

// The file header the resource leaves out: 'BM', the file size, two reserved words and the
// offset of the pixel rows from the file's start.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint16_t kFileSignature = 0x4D42;  // "BM"
// The bitmap headers the system reads: the old core header and the info header with its
// two extensions (the fourth and fifth versions).
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitfields = 3;
// With BI_BITFIELDS, an info header is followed by the red, green and blue masks; the
// fourth and fifth versions hold them inside the header.
constexpr std::size_t kBitfieldMasksSize = 3 * 4;
// Colour table entries: RGBTRIPLE after a core header, RGBQUAD after the others.
constexpr std::size_t kCoreColorSize = 3;
constexpr std::size_t kInfoColorSize = 4;
constexpr std::uint32_t kMostPaletteBits = 8;
// A fifth-version header may point at a colour profile outside itself (linked by file
// name, or embedded after the pixels at an offset from the header); the resource holds
// neither, so such files are refused rather than shown with a broken profile.
constexpr std::size_t kV4ColorSpaceOffset = 56;
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;    // 'LINK'
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'

struct Layout {
  BitmapInfo info;
  std::uint32_t headerSize = 0;
  std::uint64_t tableSize = 0;  // masks and colour table after the header
};

bool BitCountValid(std::uint16_t bits, bool core) noexcept {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      return true;
    case 16:
    case 32:
      return !core;
    default:
      return false;
  }
}

bool ReadCoreHeader(ByteReader& reader, Layout& layout, std::string& error) {
  layout.info.width = reader.U16();
  layout.info.height = reader.U16();
  const std::uint16_t planes = reader.U16();
  layout.info.bitsPerPixel = reader.U16();
  layout.info.compression = kCompressionRgb;
  if (!reader.ok()) {
    error = "the bitmap file ends inside its header";
    return false;
  }
  if (layout.info.width == 0 || layout.info.height == 0 || planes != 1 ||
      !BitCountValid(layout.info.bitsPerPixel, true)) {
    error = "the bitmap's size, planes or bit count is not one the system shows";
    return false;
  }
  if (layout.info.bitsPerPixel <= kMostPaletteBits) {
    layout.tableSize = (std::uint64_t{1} << layout.info.bitsPerPixel) * kCoreColorSize;
  }
  return true;
}

bool ReadInfoHeader(std::span<const std::uint8_t> header, Layout& layout, std::string& error) {
  ByteReader reader(header, 4);
  layout.info.width = reader.I32();
  layout.info.height = reader.I32();
  const std::uint16_t planes = reader.U16();
  layout.info.bitsPerPixel = reader.U16();
  layout.info.compression = reader.U32();
  reader.Skip(3 * 4);  // image size (recomputed), resolution
  const std::uint32_t colorsUsed = reader.U32();
  if (!reader.ok()) {
    error = "the bitmap file ends inside its header";
    return false;
  }
  if (layout.info.width <= 0 || layout.info.height == 0 || layout.info.height == INT32_MIN ||
      planes != 1 || !BitCountValid(layout.info.bitsPerPixel, false)) {
    error = "the bitmap's size, planes or bit count is not one the system shows";
    return false;
  }
  const bool bitfields = layout.info.compression == kCompressionBitfields;
  if (layout.info.compression != kCompressionRgb && !bitfields) {
    error = "the bitmap is compressed (" + std::to_string(layout.info.compression) +
            "); save it uncompressed";
    return false;
  }
  if (bitfields && layout.info.bitsPerPixel != 16 && layout.info.bitsPerPixel != 32) {
    error = "the bitmap has colour masks but not 16 or 32 bits per pixel";
    return false;
  }
  if (layout.headerSize >= kV4HeaderSize) {
    ByteReader colorSpace(header, kV4ColorSpaceOffset);
    const std::uint32_t type = colorSpace.U32();
    if (type == kProfileLinked || type == kProfileEmbedded) {
      error = "the bitmap carries a colour profile; save it without one";
      return false;
    }
  }
  std::uint64_t colors = colorsUsed;
  if (layout.info.bitsPerPixel <= kMostPaletteBits) {
    const std::uint64_t most = std::uint64_t{1} << layout.info.bitsPerPixel;
    if (colors > most) {
      error = "the bitmap's colour table is longer than its bit count allows";
      return false;
    }
    if (colors == 0) {
      colors = most;
    }
  }
  layout.tableSize = colors * kInfoColorSize;
  if (bitfields && layout.headerSize == kInfoHeaderSize) {
    layout.tableSize += kBitfieldMasksSize;
  }
  return true;
}

}  // namespace

std::optional<BitmapResource> ReadBitmapFile(std::span<const std::uint8_t> file,
                                             std::string& error) {
  ByteReader reader(file);
  const std::uint16_t signature = reader.U16();
  reader.Skip(4 + 4);  // the file size (often wrong, not needed) and the reserved words
  const std::uint32_t pixelOffset = reader.U32();
  const std::uint32_t headerSize = reader.U32();
  if (!reader.ok() || signature != kFileSignature) {
    error = "not a bitmap file (no 'BM' header)";
    return std::nullopt;
  }
  Layout layout;
  layout.headerSize = headerSize;
  if (headerSize == kCoreHeaderSize) {
    if (!ReadCoreHeader(reader, layout, error)) {
      return std::nullopt;
    }
  } else if (headerSize == kInfoHeaderSize || headerSize == kV4HeaderSize ||
             headerSize == kV5HeaderSize) {
    ByteReader headerReader(file, kFileHeaderSize);
    const auto header = headerReader.Bytes(headerSize);
    if (!headerReader.ok()) {
      error = "the bitmap file ends inside its header";
      return std::nullopt;
    }
    if (!ReadInfoHeader(header, layout, error)) {
      return std::nullopt;
    }
  } else {
    error = "the bitmap's header size " + std::to_string(headerSize) + " is not one of 12, " +
            "40, 108 or 124";
    return std::nullopt;
  }

  // What comes before the pixels: header, masks and colour table, inside the file and not
  // overlapping the rows.
  const std::uint64_t prefixEnd = kFileHeaderSize + std::uint64_t{headerSize} + layout.tableSize;
  if (prefixEnd > file.size()) {
    error = "the bitmap file ends inside its colour table";
    return std::nullopt;
  }
  if (pixelOffset < prefixEnd || pixelOffset > file.size()) {
    error = "the bitmap's pixel offset lies inside its header or past the file's end";
    return std::nullopt;
  }
  // Rows are padded to 4 bytes. The width is at most 2^31 and the bit count 32, so the
  // row size fits 64 bits; the row count is checked by division, never multiplied blind.
  const std::uint64_t width = static_cast<std::uint32_t>(layout.info.width);
  const std::uint64_t rowSize = (width * layout.info.bitsPerPixel + 31) / 32 * 4;
  const std::uint64_t rows = layout.info.height < 0
                                 ? std::uint64_t{0} - static_cast<std::uint64_t>(layout.info.height)
                                 : static_cast<std::uint64_t>(layout.info.height);
  const std::uint64_t available = file.size() - pixelOffset;
  if (rows > available / rowSize) {
    error = "the bitmap's pixel rows run past the end of the file";
    return std::nullopt;
  }
  const std::size_t pixelSize = static_cast<std::size_t>(rows * rowSize);

  // The resource is the header, the table and the rows back to back: the system finds the
  // rows right after the table, so a gap the file leaves before them is closed.
  BitmapResource result;
  result.info = layout.info;
  const auto prefix =
      file.subspan(kFileHeaderSize, static_cast<std::size_t>(prefixEnd) - kFileHeaderSize);
  result.data.reserve(prefix.size() + pixelSize);
  PutBytes(result.data, prefix);
  PutBytes(result.data, file.subspan(pixelOffset, pixelSize));
  return result;
}

}  // namespace pbo::pe
