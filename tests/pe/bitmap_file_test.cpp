/*
 * Checks that a bitmap file is turned into the resource form of a bitmap, and that damaged or
 * unsupported files are refused with a message. Each BmpSpec describes one file; BuildFile lays it
 * out with file header, gap and trailing bytes, while ExpectedResource joins only header, table
 * and rows, which is what ReadBitmapFile must return. The refusal tests start from the same good
 * specs and cut the built file short or overwrite single fields, so each bad file is close to one
 * that is accepted.
 */
#include "pe/bitmap_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pe/byte_reader.hpp"
#include "res_file.hpp"

namespace pbo::pe {
namespace {

using testing::Bytes;

// A bitmap file built field by field; the colour table's length and the row size are given
// by each case as the format defines them, not computed the way the reader does.
struct BmpSpec {
  // The specs below are filled by position, so a field added anywhere but at the end shifts the
  // values of all of them.
  const char* name;
  std::uint32_t headerSize;
  std::int32_t width;
  // A negative height means the rows run from the top down; the sign is kept in the header and
  // only the magnitude counts for the size.
  std::int32_t height;
  std::uint16_t bits;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::size_t tableBytes = 0;  // masks and colours after the header
  // Padded to a multiple of four: 5 pixels of 24 bits take 15 bytes, so the row is 16.
  std::size_t rowBytes = 0;
  std::size_t gap = 0;                    // bytes between the table and the rows
  std::size_t trailing = 0;               // bytes after the rows
  std::uint32_t colorSpace = 0x73524742;  // 'sRGB', for the fourth and fifth versions
};

std::uint32_t Rows(const BmpSpec& spec) {
  // The most negative 32-bit height has no positive counterpart and cannot be negated here, so
  // that case is patched into the bytes of a finished file instead of being set in a spec.
  return static_cast<std::uint32_t>(spec.height < 0 ? -spec.height : spec.height);
}

// The header as the resource holds it.
Bytes Header(const BmpSpec& spec) {
  Bytes out;
  PutU32(out, spec.headerSize);
  // The 12-byte form holds width and height in 16 bits each and ends after the bit count, so
  // compression and colour count have no place in it.
  if (spec.headerSize == 12) {
    PutU16(out, static_cast<std::uint16_t>(spec.width));
    PutU16(out, static_cast<std::uint16_t>(spec.height));
    PutU16(out, 1);
    PutU16(out, spec.bits);
    return out;
  }
  PutU32(out, static_cast<std::uint32_t>(spec.width));
  PutU32(out, static_cast<std::uint32_t>(spec.height));
  PutU16(out, 1);
  PutU16(out, spec.bits);
  PutU32(out, spec.compression);
  PutU32(out, static_cast<std::uint32_t>(spec.rowBytes * Rows(spec)));
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, spec.colorsUsed);
  PutU32(out, 0);
  // The longer headers carry the masks and the colour space inside themselves. The fields up to
  // here take 40 bytes and these 20 more; the resize below fills the rest with zeros up to 108 or
  // 124.
  if (spec.headerSize > 40) {
    for (const std::uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) {
      PutU32(out, mask);
    }
    PutU32(out, spec.colorSpace);
  }
  out.resize(spec.headerSize, 0);
  return out;
}

// Neighbouring bytes differ by 7 modulo 256, so the pattern repeats only after 256 bytes and a
// copy shifted by a few bytes shows. Table and rows use different seeds, so one cannot pass for
// the other.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return out;
}

Bytes Table(const BmpSpec& spec) {
  return Pattern(spec.tableBytes, 0x40);
}
Bytes Pixels(const BmpSpec& spec) {
  return Pattern(spec.rowBytes * Rows(spec), 0x11);
}

Bytes BuildFile(const BmpSpec& spec) {
  const Bytes header = Header(spec);
  const Bytes table = Table(spec);
  const Bytes pixels = Pixels(spec);
  Bytes out;
  PutU16(out, 0x4D42);
  // For the spec with a gap this is 14 + 40 + 12 + 10 = 76, and with two rows of 4 bytes the file
  // is 84 bytes long.
  const std::size_t offBits = 14 + header.size() + table.size() + spec.gap;
  PutU32(out, static_cast<std::uint32_t>(offBits + pixels.size() + spec.trailing));
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(offBits));
  PutBytes(out, header);
  PutBytes(out, table);
  // Gap and trailing bytes get values of their own, so that any of them copied into the resource
  // breaks the comparison.
  out.insert(out.end(), spec.gap, 0xEE);
  PutBytes(out, pixels);
  out.insert(out.end(), spec.trailing, 0xDD);
  return out;
}

Bytes ExpectedResource(const BmpSpec& spec) {
  Bytes out = Header(spec);
  PutBytes(out, Table(spec));
  PutBytes(out, Pixels(spec));
  return out;
}

// Other tests pick entries by index (0, 3, 4, 6, 8 and 9), so new specs belong at the end. A
// colour count of 0 means a full table: 2 colours of 4 bytes at 1 bit, 256 colours of 3 bytes in
// the 12-byte form.
const BmpSpec kGood[] = {
    {"core, 8 bits", 12, 4, 3, 8, 0, 0, 256 * 3, 4},
    {"core, 24 bits, padded rows", 12, 5, 2, 24, 0, 0, 0, 16},
    {"1 bit, full table", 40, 3, 2, 1, 0, 0, 2 * 4, 4},
    {"4 bits, short table", 40, 7, 2, 4, 0, 5, 5 * 4, 4},
    {"24 bits, top-down", 40, 5, -3, 24, 0, 0, 0, 16},
    {"16 bits, masks after the header", 40, 3, 2, 16, 3, 0, 3 * 4, 8},
    {"32 bits, optional palette", 40, 2, 2, 32, 0, 2, 2 * 4, 8},
    {"fourth version, masks inside", 108, 2, 2, 32, 3, 0, 0, 8},
    {"fifth version", 124, 3, 1, 24, 0, 0, 0, 12},
    {"gap before the rows", 40, 3, 2, 8, 0, 3, 3 * 4, 4, 10},
    {"bytes after the rows", 40, 3, 2, 24, 0, 0, 0, 12, 0, 5},
};

TEST(BitmapFile, ReadsTheHeaderFormsAndLaysTheResourceOutContiguously) {
  for (const BmpSpec& spec : kGood) {
    SCOPED_TRACE(spec.name);
    std::string error;
    const auto bitmap = ReadBitmapFile(BuildFile(spec), error);
    ASSERT_TRUE(bitmap.has_value()) << error;
    EXPECT_EQ(bitmap->info.width, spec.width);
    EXPECT_EQ(bitmap->info.height, spec.height);
    EXPECT_EQ(bitmap->info.bitsPerPixel, spec.bits);
    EXPECT_EQ(bitmap->info.compression, spec.compression);
    EXPECT_EQ(bitmap->data, ExpectedResource(spec));
  }
}

TEST(BitmapFile, ReadsTheBanner) {
  const auto file = testing::ReadFileBytes(testing::ProjectResource("banner.bmp"));
  ASSERT_TRUE(file);
  std::string error;
  const auto bitmap = ReadBitmapFile(*file, error);
  ASSERT_TRUE(bitmap.has_value()) << error;
  EXPECT_EQ(bitmap->info.width, 353);
  EXPECT_EQ(bitmap->info.height, 129);
  EXPECT_EQ(bitmap->info.bitsPerPixel, 24);
  EXPECT_EQ(bitmap->info.compression, 0u);
  // No gap and nothing after the rows: the resource is the file without its file header.
  EXPECT_EQ(bitmap->data, Bytes(file->begin() + 14, file->end()));
}

TEST(BitmapFile, RefusesEveryTruncation) {
  // This spec has neither gap nor trailing bytes, so each byte of the file is needed and no
  // shorter length can be valid.
  const BmpSpec& spec = kGood[3];
  const Bytes file = BuildFile(spec);
  for (std::size_t size = 0; size < file.size(); ++size) {
    std::string error;
    EXPECT_FALSE(ReadBitmapFile(std::span(file).first(size), error).has_value()) << size;
  }
  const auto banner = testing::ReadFileBytes(testing::ProjectResource("banner.bmp"));
  ASSERT_TRUE(banner);
  for (std::size_t size = 0; size < banner->size(); size += 97) {
    std::string error;
    EXPECT_FALSE(ReadBitmapFile(std::span(*banner).first(size), error).has_value()) << size;
  }
}

// Offsets of the fields the bad cases change, from the start of the file.
constexpr std::size_t kOffBits = 10;
// These offsets fit headers of 40 bytes and more. In the 12-byte form the width also starts at 18
// but takes two bytes, and the bit count is at 24, which is why the core cases below pass their
// own numbers.
constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kWidth = 18;
constexpr std::size_t kHeight = 22;
constexpr std::size_t kPlanes = 26;
constexpr std::size_t kBitCount = 28;
constexpr std::size_t kCompression = 30;
constexpr std::size_t kColorsUsed = 46;

TEST(BitmapFile, RefusesMalformedFiles) {
  const BmpSpec eightBits = kGood[9];  // 8 bits, 3 colours, a gap of 10
  // Overwrites `width` bytes at `offset`, lowest byte first as the format stores numbers. The
  // offset is not checked, so it must lie inside the built file.
  const auto with = [](const BmpSpec& spec, std::size_t offset, std::uint32_t value,
                       std::size_t width = 4) {
    Bytes file = BuildFile(spec);
    for (std::size_t i = 0; i < width; ++i) {
      file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return file;
  };
  BmpSpec profiled = kGood[8];
  profiled.colorSpace = 0x4D424544;  // 'MBED'
  BmpSpec linked = kGood[8];
  linked.colorSpace = 0x4C494E4B;  // 'LINK'
  // Some values sit just past a limit. With the gap spec the table ends at 66, so rows at 58
  // overlap it, and a third row would end at 88 in a file of 84 bytes. 0x40000000 colours of 4
  // bytes make exactly 2^32, which is 0 in 32-bit arithmetic. The two profile cases rewrite the
  // signature with its own value, so only the colour space makes them bad.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no signature", with(eightBits, 0, 0x4D43, 2)},
      {"header size 64", with(eightBits, kHeaderSize, 64)},
      {"header size past the file", with(eightBits, kHeaderSize, 124)},
      {"zero width", with(eightBits, kWidth, 0)},
      {"negative width", with(eightBits, kWidth, 0xFFFFFFFD)},
      {"zero height", with(eightBits, kHeight, 0)},
      {"most negative height", with(eightBits, kHeight, 0x80000000)},
      {"huge height", with(eightBits, kHeight, 0x7FFFFFFF)},
      {"huge width", with(eightBits, kWidth, 0x7FFFFFFF)},
      {"two planes", with(eightBits, kPlanes, 2, 2)},
      {"7 bits", with(eightBits, kBitCount, 7, 2)},
      {"no bit count", with(eightBits, kBitCount, 0, 2)},
      {"run-length compressed", with(eightBits, kCompression, 1)},
      {"masks with 8 bits", with(eightBits, kCompression, 3)},
      {"masks with 24 bits", with(kGood[4], kCompression, 3)},
      {"more colours than 8 bits hold", with(eightBits, kColorsUsed, 257)},
      {"table past the file", with(kGood[6], kColorsUsed, 0x40000000)},
      {"rows inside the table", with(eightBits, kOffBits, 14 + 40 + 4)},
      {"rows past the file", with(eightBits, kOffBits, 0xFFFFFFF0)},
      {"one row too many", with(eightBits, kHeight, 3)},
      {"embedded colour profile", with(profiled, 0, 0x4D42, 2)},
      {"linked colour profile", with(linked, 0, 0x4D42, 2)},
      {"core header, zero width", with(kGood[0], kWidth, 0, 2)},
      {"core header, 32 bits", with(kGood[0], 24, 32, 2)},
  };
  for (const auto& [name, file] : cases) {
    std::string error;
    EXPECT_FALSE(ReadBitmapFile(file, error).has_value()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

}  // namespace
}  // namespace pbo::pe
