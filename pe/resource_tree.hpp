#pragma once
// The resource tree of a program file (type, name and language directories over data
// entries) read into a ResourceTable and built back from one.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resource_table.hpp"

namespace pbo::pe {

// The part of a section that the file holds: its raw data up to its virtual size.
struct RawRange {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
  std::size_t fileOffset = 0;
};

// Reads the tree whose root directory is at `treeRva`, inside `sections`. Every directory,
// name and data entry must lie inside the section that holds the root, every resource's
// bytes inside one section's raw data. Refused (nothing, `error` set): a depth other than
// three, a directory reached twice (a loop or a shared subdirectory), a name at the
// language level, a resource listed twice, or more resource bytes than the file holds.
// Resources of the type `leaveInFile` (when given) are not copied: Resource::inFile shows
// their bytes in `file`.
std::optional<ResourceTable> ReadResourceTree(std::span<const std::uint8_t> file,
                                              std::span<const RawRange> sections,
                                              std::uint32_t treeRva, std::string& error,
                                              const ResourceId* leaveInFile = nullptr);

// The bytes of a resource section at `sectionRva` holding `table`; nothing with `error`
// set when a directory would list more entries than its 16-bit counts hold, or the section
// would pass `mostBytes`.
// The size of that section, checked as BuildResourceSection checks it.
std::optional<std::uint64_t> ResourceSectionSize(const ResourceTable& table,
                                                 std::uint32_t sectionRva, std::size_t mostBytes,
                                                 std::string& error);

// Hands the bytes BuildResourceSection would return to `sink`, in order and a piece at a
// time (each resource's bytes as one piece, never copied), so a section as large as its
// resources is never held twice. The table must have passed ResourceSectionSize. False as
// soon as `sink` returns false.
bool WriteResourceSection(const ResourceTable& table, std::uint32_t sectionRva,
                          const std::function<bool(std::span<const std::uint8_t>)>& sink);

std::optional<std::vector<std::uint8_t>> BuildResourceSection(const ResourceTable& table,
                                                              std::uint32_t sectionRva,
                                                              std::size_t mostBytes,
                                                              std::string& error);

}  // namespace pbo::pe
