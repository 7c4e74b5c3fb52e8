#include "icon_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <set>

#include "byte_reader.hpp"

namespace pbo::pe {
namespace {

// An icon file: a directory (reserved 0, type 1, the picture count) and one 16-byte entry
// per picture (width, height, colours, reserved, planes, bit count, size, file offset).
constexpr std::uint16_t kIconType = 1;
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kFileEntrySize = 16;
constexpr std::size_t kFileEntrySizeOffset = 8;  // the picture's size, then its file offset
// The group resource repeats the entry with the picture's resource id in place of its
// offset: 14 bytes, packed.
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::size_t kGroupEntryIdOffset = 12;
// A picture is a DIB (its header's size first) or a PNG stream.
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kPngDepthOffset = 24;  // signature, IHDR length and type, width, height
constexpr std::size_t kDibPlanesOffset = 12;

bool IsPng(std::span<const std::uint8_t> data) noexcept {
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

bool IsDib(std::span<const std::uint8_t> data) noexcept {
  ByteReader reader(data);
  const std::uint32_t size = reader.U32();
  return reader.ok() && (size == 40 || size == 108 || size == 124) && data.size() >= size;
}

// Files written by some editors leave planes and bit count zero in the directory; the
// system picks the picture to show by the group's bit count, so they are taken from the
// picture itself.
void FillMissingDepth(IconImage& image) {
  if (image.planes != 0 && image.bitCount != 0) {
    return;
  }
  std::uint16_t planes = 1;
  std::uint16_t bits = 0;
  if (IsPng(image.data)) {
    ByteReader reader(image.data, kPngDepthOffset);
    const std::uint8_t depth = reader.U8();
    const std::uint8_t colourType = reader.U8();
    // Samples per pixel by the PNG colour type: grey, -, RGB, palette, grey+alpha, -, RGBA.
    constexpr std::array<std::uint8_t, 7> kSamples = {1, 0, 3, 1, 2, 0, 4};
    if (reader.ok() && colourType < kSamples.size()) {
      bits = static_cast<std::uint16_t>(depth * kSamples[colourType]);
    }
  } else {
    ByteReader reader(image.data, kDibPlanesOffset);
    planes = reader.U16();
    bits = reader.U16();
  }
  if (image.planes == 0) {
    image.planes = planes;
  }
  if (image.bitCount == 0) {
    image.bitCount = bits;
  }
}

// The directory and, per picture, the entry fields the file and the group share (up to
// the picture's size); `tail` appends what follows them: the file offset or the resource id.
template <typename Tail>
std::vector<std::uint8_t> Directory(const std::vector<IconImage>& images, std::size_t entrySize,
                                    Tail tail) {
  std::vector<std::uint8_t> out;
  out.reserve(kDirectorySize + images.size() * entrySize);
  PutU16(out, 0);
  PutU16(out, kIconType);
  PutU16(out, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    PutU8(out, image.width);
    PutU8(out, image.height);
    PutU8(out, image.colorCount);
    PutU8(out, 0);
    PutU16(out, image.planes);
    PutU16(out, image.bitCount);
    PutU32(out, static_cast<std::uint32_t>(image.data.size()));
    tail(out, i);
  }
  return out;
}

std::vector<std::uint8_t> GroupResource(const std::vector<IconImage>& images,
                                        const std::vector<std::uint16_t>& ids) {
  return Directory(images, kGroupEntrySize,
                   [&](std::vector<std::uint8_t>& out, std::size_t i) { PutU16(out, ids[i]); });
}

}  // namespace

std::vector<std::uint16_t> GroupImageIds(std::span<const std::uint8_t> group) {
  std::vector<std::uint16_t> ids;
  ByteReader header(group);
  header.Skip(4);
  const std::uint16_t count = header.U16();
  for (std::size_t i = 0; i < count; ++i) {
    ByteReader entry(group, kDirectorySize + i * kGroupEntrySize + kGroupEntryIdOffset);
    const std::uint16_t id = entry.U16();
    if (!entry.ok()) {
      break;
    }
    ids.push_back(id);
  }
  return ids;
}

std::optional<std::vector<IconImage>> ReadIconFile(std::span<const std::uint8_t> file,
                                                   std::string& error) {
  ByteReader reader(file);
  const std::uint16_t reserved = reader.U16();
  const std::uint16_t type = reader.U16();
  const std::uint16_t count = reader.U16();
  if (!reader.ok() || reserved != 0 || type != kIconType) {
    error = "not an icon file";
    return std::nullopt;
  }
  if (count == 0 || count > kMostIconImages) {
    error = "the icon file lists " + std::to_string(count) + " pictures; 1 to " +
            std::to_string(kMostIconImages) + " can be used";
    return std::nullopt;
  }
  const std::size_t directoryEnd = kDirectorySize + count * kFileEntrySize;
  // The whole directory is checked before a picture is copied: entries may share one
  // picture's bytes, so a small file could otherwise ask for far more memory than it holds.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ByteReader entry(file, kDirectorySize + i * kFileEntrySize + kFileEntrySizeOffset);
    const std::uint32_t size = entry.U32();
    const std::uint32_t offset = entry.U32();
    if (!entry.ok()) {
      error = "the icon file ends inside its directory";
      return std::nullopt;
    }
    if (size == 0 || offset < directoryEnd || offset > file.size() || size > file.size() - offset) {
      error = "a picture of the icon file lies outside the file or inside its directory";
      return std::nullopt;
    }
    total += size;
  }
  if (total > kMostIconBytes) {
    error = "the icon file's pictures hold " + std::to_string(total) + " bytes in all; at most " +
            std::to_string(kMostIconBytes >> 20) + " MB can be used";
    return std::nullopt;
  }
  std::vector<IconImage> images(count);
  for (IconImage& image : images) {
    image.width = reader.U8();
    image.height = reader.U8();
    image.colorCount = reader.U8();
    reader.Skip(1);
    image.planes = reader.U16();
    image.bitCount = reader.U16();
    const std::uint32_t size = reader.U32();
    const std::uint32_t offset = reader.U32();
    const auto data = file.subspan(offset, size);
    if (!IsPng(data) && !IsDib(data)) {
      error = "a picture of the icon file is neither a bitmap nor a PNG image";
      return std::nullopt;
    }
    image.data.assign(data.begin(), data.end());
    FillMissingDepth(image);
  }
  return images;
}

std::vector<std::uint8_t> WriteIconFile(const std::vector<IconImage>& images) {
  std::size_t offset = kDirectorySize + kFileEntrySize * images.size();
  std::vector<std::uint8_t> out =
      Directory(images, kFileEntrySize, [&](std::vector<std::uint8_t>& entry, std::size_t i) {
        PutU32(entry, static_cast<std::uint32_t>(offset));
        offset += images[i].data.size();
      });
  for (const IconImage& image : images) PutBytes(out, image.data);
  return out;
}

bool ReplaceIconGroup(ResourceTable& table, const ResourceId& group, std::uint16_t language,
                      const std::vector<IconImage>& images) {
  if (images.empty() || images.size() > kMostIconImages) {
    return false;
  }
  for (const IconImage& image : images) {
    if (image.data.size() > std::numeric_limits<std::uint32_t>::max()) {
      return false;
    }
  }
  const ResourceId groupType = ResourceId::Number(kTypeGroupIcon);
  const ResourceId imageType = ResourceId::Number(kTypeIcon);

  // Plan first, so that a refusal leaves the table as it was: the pictures listed by the
  // group's languages, those still listed by other groups, and the ids left in use.
  std::set<std::uint16_t> oldIds;
  std::set<std::uint16_t> keptIds;
  for (const Resource* resource : table.OfType(groupType)) {
    auto& into = resource->name == group ? oldIds : keptIds;
    for (const std::uint16_t id : GroupImageIds(resource->data)) {
      into.insert(id);
    }
  }
  std::set<std::uint16_t> usedIds;
  for (const Resource* resource : table.OfType(imageType)) {
    if (resource->name.isNumber()) {
      const std::uint16_t id = resource->name.number();
      if (!oldIds.contains(id) || keptIds.contains(id)) {
        usedIds.insert(id);
      }
    }
  }
  // Id 0 is left out: a zero id cannot be asked for by number.
  std::vector<std::uint16_t> newIds;
  for (std::uint32_t id = 1; id <= 0xFFFF && newIds.size() < images.size(); ++id) {
    if (!usedIds.contains(static_cast<std::uint16_t>(id))) {
      newIds.push_back(static_cast<std::uint16_t>(id));
    }
  }
  if (newIds.size() < images.size()) {
    return false;
  }

  table.Remove(groupType, group);
  for (const std::uint16_t id : oldIds) {
    if (!keptIds.contains(id)) {
      table.Remove(imageType, ResourceId::Number(id));
    }
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    table.Set(imageType, ResourceId::Number(newIds[i]), language, images[i].data);
  }
  table.Set(groupType, group, language, GroupResource(images, newIds));
  return true;
}

}  // namespace pbo::pe
