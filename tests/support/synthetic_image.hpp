#pragma once
// A small program file made from scratch for the program-file tests: headers, a code
// section, a resource section with a tree laid out depth first (not the writer's layout,
// so reading it tests the reader on a shape of its own), and optionally a relocation
// section and another section behind it. It records where each part landed, so a test can
// damage one field and expect one refusal. It does not run; the Windows tests run a real
// program instead.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pe/resource_table.hpp"

namespace pbo::testdata {

struct SyntheticImageOptions {
  bool is64 = false;
  bool relocations = true;
  // A section after the last one above (after .reloc, or after .rsrc without relocations).
  bool sectionAfter = false;
  // Resources in the order the tree lists them (the caller sorts them for a valid tree).
  std::vector<pe::Resource> resources;
};

struct SyntheticImage {
  std::vector<std::uint8_t> bytes;
  std::size_t peOffset = 0;
  std::size_t optionalHeader = 0;
  std::size_t directories = 0;   // data directory 0
  std::size_t sectionTable = 0;  // section header 0 (.text)
  std::size_t resourceHeader = 0;
  std::size_t relocationHeader = 0;
  std::size_t resourceRaw = 0;  // file offset of the resource section (the root directory)
  std::uint32_t resourceRva = 0;
  std::size_t relocationRaw = 0;
  std::uint32_t relocationRva = 0;
  std::uint32_t textRva = 0;
  // File offsets, one per resource: its language entry and its data entry.
  std::vector<std::size_t> languageEntries;
  std::vector<std::size_t> dataEntries;
  std::vector<std::size_t> typeEntries;  // one per type directory entry of the root
};

SyntheticImage BuildSyntheticImage(const SyntheticImageOptions& options);

// The resources most tests use: named and numbered types and names, several languages.
std::vector<pe::Resource> SampleResources();

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t GetLe32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace pbo::testdata
