#pragma once
// An icon file (.ico) turned into the resources a program carries for one icon: one icon
// image resource (type 3) per picture and the group resource (type 14) that lists them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resource_table.hpp"

namespace pbo::pe {

inline constexpr std::size_t kMostIconImages = 64;
// The most bytes the pictures of one icon file may hold together, counted from its
// directory (a picture listed twice counts twice): every picture is copied into the program
// once per icon group.
inline constexpr std::uint64_t kMostIconBytes = 16u << 20;

// One picture of an icon file, with the directory fields a group entry repeats.
struct IconImage {
  std::uint8_t width = 0;  // 0 means 256
  std::uint8_t height = 0;
  std::uint8_t colorCount = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::vector<std::uint8_t> data;
};

// Reads an .ico file, bounded (every directory entry must lie inside the file; one to
// kMostIconImages pictures, each a bitmap or a PNG image, kMostIconBytes in all); nothing with
// `error` set when it is not one. Planes and bit count the directory leaves zero are taken from the
// picture.
std::optional<std::vector<IconImage>> ReadIconFile(std::span<const std::uint8_t> file,
                                                   std::string& error);

// The .ico file of `images`: the directory, then the pictures in order. ReadIconFile reads
// it back equal.
std::vector<std::uint8_t> WriteIconFile(const std::vector<IconImage>& images);

// The picture ids (type 3) an icon group's resource lists; as many whole entries as its
// bytes hold.
std::vector<std::uint16_t> GroupImageIds(std::span<const std::uint8_t> group);

// Makes `images` the icon group (type 14) `group` in `language`, replacing every language of
// it: the group's old images that no other group lists are removed, and the new images take
// the lowest ids (from 1) no icon image left in the table uses. Deterministic. False, with
// the table unchanged, when `images` is empty or holds more than kMostIconImages pictures,
// a picture is 4 GiB or more, or too few ids are free.
bool ReplaceIconGroup(ResourceTable& table, const ResourceId& group, std::uint16_t language,
                      const std::vector<IconImage>& images);

}  // namespace pbo::pe
