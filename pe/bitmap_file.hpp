#pragma once
// A bitmap file (.bmp) turned into a bitmap resource: the file without its 14-byte file
// header, checked to be a bitmap the system can show.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pbo::pe {

struct BitmapInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down rows
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
};

struct BitmapResource {
  BitmapInfo info;
  std::vector<std::uint8_t> data;  // the resource's bytes
};

// Reads a .bmp file, bounded (the header sizes, the colour table and the pixel rows must lie
// inside the file); nothing with `error` set when it is not a bitmap file.
std::optional<BitmapResource> ReadBitmapFile(std::span<const std::uint8_t> file,
                                             std::string& error);

}  // namespace pbo::pe
