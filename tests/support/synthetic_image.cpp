/*
 * Builds a small PE image in memory, 32 or 64 bit, around a given list of resources. BuildTree
 * first lays out the resource section, since its size decides the addresses of the sections behind
 * it. BuildSyntheticImage then plans the sections, assigns file offsets, and writes headers and
 * contents into one zero-filled buffer. Along the way it records the offsets of headers and
 * resource entries, so a caller can find or alter fields without parsing the image.
 */
#include "synthetic_image.hpp"

#include <algorithm>
#include <string>

namespace pbo::testdata {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;

// Rounds up to a multiple: 0x201 becomes 0x400 for 0x200, while 0 and exact multiples stay as they
// are.
std::uint32_t Align(std::size_t value, std::uint32_t alignment) {
  return static_cast<std::uint32_t>((value + alignment - 1) / alignment * alignment);
}

// A repeatable pattern: seed 1 gives 1, 8, 15 and so on, modulo 256. Seeds that differ modulo 256
// differ at every position, so swapped contents show.
std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> b(size);
  for (std::size_t i = 0; i < size; ++i) {
    b[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return b;
}

// The offsets count from the start of the tree, not of the file. Language and data entries run
// parallel to the resource list; type entries have one per type directory.
struct Tree {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> languageEntries, dataEntries, typeEntries;
};

// Returns an offset rather than a pointer, because a later resize may move the bytes.
std::size_t Grow(std::vector<std::uint8_t>& bytes, std::size_t size) {
  const std::size_t at = bytes.size();
  bytes.resize(at + size, 0);
  return at;
}

// Fills in only the two entry counts of the 16-byte directory header. It does not sort: the format
// wants named entries ahead of numbered ones, so the caller's order has to provide that.
void PutDirectory(std::vector<std::uint8_t>& bytes, std::size_t at,
                  const std::vector<pe::ResourceId>& ids) {
  const auto named = std::count_if(ids.begin(), ids.end(),
                                   [](const pe::ResourceId& id) { return !id.isNumber(); });
  PutLe16(bytes, at + 12, static_cast<std::uint16_t>(named));
  PutLe16(bytes, at + 14, static_cast<std::uint16_t>(ids.size() - static_cast<std::size_t>(named)));
}

// Depth first: each directory is followed by its subdirectories, each language directory
// by its data entries; the names, then the data (4-byte aligned) come last.
Tree BuildTree(const std::vector<pe::Resource>& resources, std::uint32_t rva) {
  Tree tree;
  std::vector<std::pair<std::size_t, pe::ResourceId>> strings;  // entry, name
  std::vector<std::pair<std::size_t, std::size_t>> data;        // data entry, resource
  std::vector<pe::ResourceId> types;
  // Only neighbours are compared, so resources must arrive grouped by type, and by name within a
  // type. A type that comes back later would get a second entry.
  for (const pe::Resource& r : resources) {
    if (types.empty() || !(types.back() == r.type)) types.push_back(r.type);
  }
  // A directory is 16 bytes plus 8 per entry; with four types the root takes 48, and the first
  // type directory starts there.
  Grow(tree.bytes, 16 + 8 * types.size());
  PutDirectory(tree.bytes, 0, types);
  std::size_t index = 0;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const std::size_t typeEntry = 16 + 8 * t;
    tree.typeEntries.push_back(typeEntry);
    if (types[t].isNumber()) {
      PutLe32(tree.bytes, typeEntry, types[t].number());
    } else {
      // The name's offset is unknown until all directories are laid out, so the entry is noted
      // here and filled in later.
      strings.emplace_back(typeEntry, types[t]);
    }
    std::vector<pe::ResourceId> names;
    for (std::size_t i = index; i < resources.size() && resources[i].type == types[t]; ++i) {
      if (names.empty() || !(names.back() == resources[i].name)) names.push_back(resources[i].name);
    }
    const std::size_t typeDir = Grow(tree.bytes, 16 + 8 * names.size());
    // The high bit says that the offset leads to another directory rather than to a data entry.
    PutLe32(tree.bytes, typeEntry + 4, 0x80000000u | static_cast<std::uint32_t>(typeDir));
    PutDirectory(tree.bytes, typeDir, names);
    for (std::size_t n = 0; n < names.size(); ++n) {
      const std::size_t nameEntry = typeDir + 16 + 8 * n;
      if (names[n].isNumber()) {
        PutLe32(tree.bytes, nameEntry, names[n].number());
      } else {
        strings.emplace_back(nameEntry, names[n]);
      }
      std::size_t count = 0;
      // Counts the run of resources sharing this type and name; they differ in language only and
      // become the entries of one directory.
      while (index + count < resources.size() && resources[index + count].type == types[t] &&
             resources[index + count].name == names[n]) {
        ++count;
      }
      const std::size_t nameDir = Grow(tree.bytes, 16 + 8 * count);
      PutLe32(tree.bytes, nameEntry + 4, 0x80000000u | static_cast<std::uint32_t>(nameDir));
      // Languages are numbers, so the count of named entries at +12 stays zero.
      PutLe16(tree.bytes, nameDir + 14, static_cast<std::uint16_t>(count));
      // `index` advances along with `l`, so the next name starts at the first resource not yet
      // placed.
      for (std::size_t l = 0; l < count; ++l, ++index) {
        const std::size_t languageEntry = nameDir + 16 + 8 * l;
        PutLe32(tree.bytes, languageEntry, resources[index].language);
        const std::size_t dataEntry = Grow(tree.bytes, 16);
        // No high bit here: this offset leads to a data entry, the end of the path.
        PutLe32(tree.bytes, languageEntry + 4, static_cast<std::uint32_t>(dataEntry));
        PutLe32(tree.bytes, dataEntry + 8, resources[index].codePage);
        tree.languageEntries.push_back(languageEntry);
        tree.dataEntries.push_back(dataEntry);
        data.emplace_back(dataEntry, index);
      }
    }
  }
  // Each name is stored as a 16-bit length and its 16-bit units, without a terminator: "MAIN"
  // takes 10 bytes. The high bit set in the entry tells a name offset from a number.
  for (const auto& [entry, id] : strings) {
    const std::size_t at = Grow(tree.bytes, 2 + 2 * id.name().size());
    PutLe16(tree.bytes, at, static_cast<std::uint16_t>(id.name().size()));
    for (std::size_t i = 0; i < id.name().size(); ++i) {
      PutLe16(tree.bytes, at + 2 + 2 * i, id.name()[i]);
    }
    PutLe32(tree.bytes, entry, 0x80000000u | static_cast<std::uint32_t>(at));
  }
  for (const auto& [entry, r] : data) {
    // Names and data can end off a 4-byte boundary; 37 bytes of data are followed by 3 of padding
    // when another resource comes next.
    tree.bytes.resize(Align(tree.bytes.size(), 4), 0);
    const std::size_t at = tree.bytes.size();
    tree.bytes.insert(tree.bytes.end(), resources[r].data.begin(), resources[r].data.end());
    // Unlike the offsets inside the tree, a data entry holds an address relative to the image,
    // which is why the section's rva is needed.
    PutLe32(tree.bytes, entry, rva + static_cast<std::uint32_t>(at));
    PutLe32(tree.bytes, entry + 4, static_cast<std::uint32_t>(resources[r].data.size()));
  }
  return tree;
}

// One section before it is written. `raw` stays 0 until the number of sections, and so the size of
// the headers, is known.
struct SectionPlan {
  const char* name;
  std::uint32_t rva;
  std::uint32_t virtualSize;
  std::uint32_t raw;
  std::vector<std::uint8_t> data;
  std::uint32_t characteristics;
};

}  // namespace

// Overwrites in place and does not grow the vector: offset + 1 must already be inside it. PutLe32
// likewise needs offset + 3.
void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The reverse of PutLe32; the cast before the shift keeps the top byte out of signed arithmetic.
std::uint32_t GetLe32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return v;
}

// Grouped by type and name as BuildTree needs, with named types and names ahead of numbers. The
// set covers a type holding both kinds of name, one name in two languages, and lengths that need
// padding.
std::vector<pe::Resource> SampleResources() {
  using pe::ResourceId;
  std::vector<pe::Resource> r;
  r.push_back({ResourceId::Name("PAYLOAD"), ResourceId::Name("MANIFEST"), 0, 0, Bytes(37, 1)});
  r.push_back({ResourceId::Name("PAYLOAD"), ResourceId::Number(7), 0, 0, Bytes(5, 2)});
  r.push_back(
      {ResourceId::Number(pe::kTypeDialog), ResourceId::Name("MAIN"), 0x407, 0, Bytes(64, 3)});
  r.push_back(
      {ResourceId::Number(pe::kTypeDialog), ResourceId::Name("MAIN"), 0x409, 1252, Bytes(66, 4)});
  // Empty data: its entry has size 0 and the same address as the next resource's data, as nothing
  // lies between them.
  r.push_back({ResourceId::Number(10), ResourceId::Number(100), 0x409, 0, Bytes(0, 5)});
  r.push_back({ResourceId::Number(10), ResourceId::Number(101), 0x409, 0, Bytes(300, 6)});
  r.push_back(
      {ResourceId::Number(pe::kTypeManifest), ResourceId::Number(1), 0x409, 0, Bytes(19, 7)});
  return r;
}

SyntheticImage BuildSyntheticImage(const SyntheticImageOptions& options) {
  SyntheticImage image;
  image.peOffset = 0x80;
  // Both sizes leave room for 16 directories of 8 bytes: 112 + 128 = 240 and 96 + 128 = 224.
  const std::size_t optionalSize = options.is64 ? 240 : 224;
  // Skips the 4-byte signature and the 20-byte file header. In a 64-bit image this gives 0x98,
  // with the directories at 0x108 and the section table at 0x188.
  image.optionalHeader = image.peOffset + 24;
  image.directories = image.optionalHeader + (options.is64 ? 112 : 96);
  image.sectionTable = image.optionalHeader + optionalSize;

  std::vector<SectionPlan> sections;
  std::vector<std::uint8_t> code = Bytes(0x180, 0x90);
  code[0] = 0xC3;
  sections.push_back({".text", 0x1000, 0x180, 0, code, 0x60000020});
  image.textRva = 0x1000;
  image.resourceRva = 0x2000;
  Tree tree = BuildTree(options.resources, image.resourceRva);
  const auto treeSize = static_cast<std::uint32_t>(tree.bytes.size());
  sections.push_back({".rsrc", image.resourceRva, treeSize, 0, tree.bytes, 0x40000040});
  // Each section starts on a fresh page behind the previous one: a tree of 0x1234 bytes ends at
  // 0x3234, so the next section gets 0x4000.
  std::uint32_t next = Align(image.resourceRva + treeSize, kSectionAlignment);
  if (options.relocations) {
    // One block for the code page: two address fixups and a filler entry.
    std::vector<std::uint8_t> block(16, 0);
    // The kind goes into the top four bits of an entry and the offset within the page into the low
    // twelve: in a 64-bit image 0xA010 refers to address 0x1010.
    const std::uint16_t kind = options.is64 ? 10 : 3;
    PutLe32(block, 0, image.textRva);
    PutLe32(block, 4, 16);
    PutLe16(block, 8, static_cast<std::uint16_t>((kind << 12) | 0x010));
    PutLe16(block, 10, static_cast<std::uint16_t>((kind << 12) | 0x020));
    PutLe16(block, 12, static_cast<std::uint16_t>((kind << 12) | 0x030));
    image.relocationRva = next;
    sections.push_back({".reloc", next, 16, 0, block, 0x42000040});
    next = Align(next + 16, kSectionAlignment);
  }
  if (options.sectionAfter) {
    sections.push_back({".extra", next, 0x40, 0, Bytes(0x40, 9), 0x40000040});
  }

  // Depends on the number of sections, so it must follow the last push_back. In a 64-bit image
  // three sections end exactly at 0x200, while a fourth moves the headers to 0x400.
  const std::size_t headers = Align(image.sectionTable + 40 * sections.size(), kFileAlignment);
  std::size_t raw = headers;
  // File offsets are packed by the file alignment, independently of the addresses. The 0x180 bytes
  // of code take 0x200, so .rsrc starts 0x200 behind the headers.
  for (SectionPlan& s : sections) {
    s.raw = static_cast<std::uint32_t>(raw);
    raw += Align(s.data.size(), kFileAlignment);
  }
  // Zero filling supplies the padding and the header fields not set below.
  image.bytes.assign(raw, 0);
  std::vector<std::uint8_t>& b = image.bytes;
  b[0] = 'M';
  b[1] = 'Z';
  PutLe32(b, 0x3C, static_cast<std::uint32_t>(image.peOffset));
  b[image.peOffset] = 'P';
  b[image.peOffset + 1] = 'E';
  const std::size_t coff = image.peOffset + 4;
  PutLe16(b, coff, options.is64 ? 0x8664 : 0x14c);
  PutLe16(b, coff + 2, static_cast<std::uint16_t>(sections.size()));
  PutLe16(b, coff + 16, static_cast<std::uint16_t>(optionalSize));
  PutLe16(b, coff + 18, options.is64 ? 0x0022 : 0x0102);

  const std::size_t o = image.optionalHeader;
  PutLe16(b, o, options.is64 ? 0x20b : 0x10b);
  std::uint32_t initialized = 0;
  for (const SectionPlan& s : sections) {
    // The .text section lacks this flag and is counted by the code size instead.
    if ((s.characteristics & 0x40) != 0) initialized += Align(s.data.size(), kFileAlignment);
  }
  PutLe32(b, o + 4, Align(code.size(), kFileAlignment));
  PutLe32(b, o + 8, initialized);
  PutLe32(b, o + 16, image.textRva);
  PutLe32(b, o + 20, image.textRva);
  // The 64-bit image base takes eight bytes from +24; the 32-bit one takes four at +28.
  if (options.is64) {
    PutLe32(b, o + 24, 0x40000000);
    PutLe32(b, o + 28, 0x1);  // image base 0x1'4000'0000
  } else {
    PutLe32(b, o + 28, 0x400000);
  }
  PutLe32(b, o + 32, kSectionAlignment);
  PutLe32(b, o + 36, kFileAlignment);
  PutLe16(b, o + 40, 6);  // operating system and subsystem versions
  PutLe16(b, o + 48, 6);
  // The image size in memory, taken from the last section; this holds because sections are added
  // in rising address order.
  PutLe32(b, o + 56, Align(sections.back().rva + sections.back().virtualSize, kSectionAlignment));
  PutLe32(b, o + 60, static_cast<std::uint32_t>(headers));
  PutLe16(b, o + 68, 3);  // console
  // The number of directories sits in the four bytes just before the directory table, whose start
  // differs between the two formats.
  PutLe32(b, o + (options.is64 ? 108 : 92), 16);
  // A directory is an address and a size; slot 2 is for resources and slot 5 for relocations.
  // Without relocations slot 5 stays zero, which means there are none.
  PutLe32(b, image.directories + 8 * 2, image.resourceRva);
  PutLe32(b, image.directories + 8 * 2 + 4, treeSize);
  if (options.relocations) {
    PutLe32(b, image.directories + 8 * 5, image.relocationRva);
    PutLe32(b, image.directories + 8 * 5 + 4, 16);
  }

  for (std::size_t i = 0; i < sections.size(); ++i) {
    const SectionPlan& s = sections[i];
    const std::size_t h = image.sectionTable + 40 * i;
    // The name field has eight bytes and needs no terminator; the names used here fit, and the
    // rest stays zero.
    for (std::size_t c = 0; s.name[c] != 0; ++c) b[h + c] = static_cast<std::uint8_t>(s.name[c]);
    // The unpadded size goes here, while the size in the file at +16 is rounded up.
    PutLe32(b, h + 8, s.virtualSize);
    PutLe32(b, h + 12, s.rva);
    PutLe32(b, h + 16, Align(s.data.size(), kFileAlignment));
    PutLe32(b, h + 20, s.raw);
    PutLe32(b, h + 36, s.characteristics);
    std::copy(s.data.begin(), s.data.end(), b.data() + s.raw);
    if (std::string(s.name) == ".rsrc") {
      image.resourceHeader = h;
      image.resourceRaw = s.raw;
    } else if (std::string(s.name) == ".reloc") {
      image.relocationHeader = h;
      image.relocationRaw = s.raw;
    }
  }
  // Turns tree offsets into file offsets, which needs the resourceRaw set in the loop above. With
  // .rsrc at 0x400, the first type entry, at 16 in the tree, is found at 0x410.
  for (const std::size_t at : tree.languageEntries)
    image.languageEntries.push_back(image.resourceRaw + at);
  for (const std::size_t at : tree.dataEntries) image.dataEntries.push_back(image.resourceRaw + at);
  for (const std::size_t at : tree.typeEntries) image.typeEntries.push_back(image.resourceRaw + at);
  return image;
}

}  // namespace pbo::testdata
