/*
 * Turns the resource tree of a program file into a ResourceTable and lays a table out again as
 * section bytes. On the way in, ReadResourceTree finds the section holding the root, and a
 * TreeReader walks the three levels recursively, collects the resources, sorts them and only then
 * fills the table. On the way out, LayOut assigns every offset first and WriteSection emits bytes
 * at those offsets, so both must walk types, names and languages in the same order. The writing
 * half depends on the table keeping equal types, and equal names within a type, next to each
 * other. ResourceSectionSize has to succeed before WriteResourceSection is called, because its
 * limits are what let offsets be narrowed to 32 bits.
 */
#include "resource_tree.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "le_bytes.hpp"

namespace pbo::pe {
namespace {

constexpr std::size_t kDirectorySize = 16;
// Two 32-bit fields: the id or name offset, then the offset of what the entry leads to.
constexpr std::size_t kEntrySize = 8;
// Address, size and code page take 12 bytes; the last four are left zero when writing and ignored
// when reading.
constexpr std::size_t kDataEntrySize = 16;
// In an entry's first field this bit marks the offset of a name string instead of a number; in the
// second it marks a subdirectory instead of a data entry. The other 31 bits are an offset from the
// start of the tree.
constexpr std::uint32_t kHighBit = 0x80000000u;
// Every resource's bytes start on this boundary in the sections we write.
constexpr std::uint64_t kDataAlignment = 8;

std::string KeyText(const ResourceId& type, const ResourceId& name, std::uint16_t language) {
  return type.Describe() + "/" + name.Describe() + "/" + std::to_string(language);
}

// Serves one Read: the visited offsets, byte total and found resources are not reset, so a second
// call would stop at the root as already visited. It holds views and references, so the file,
// sections, leaveInFile and error must outlive it.
class TreeReader {
 public:
  TreeReader(std::span<const std::uint8_t> file, std::span<const RawRange> sections,
             std::span<const std::uint8_t> tree, const ResourceId* leaveInFile, std::string& error)
      : file_(file), sections_(sections), tree_(tree), leaveInFile_(leaveInFile), error_(error) {}

  // Reads the tree, then orders what it found: a tree listed out of order (the loader
  // could not search it, but we can repair it) is sorted once rather than inserted into
  // the table one by one, which a hostile tree could make quadratic.
  bool Read(ResourceTable& table) {
    // The root is at offset 0 of the tree span. The empty type and name are placeholders, replaced
    // by real ids as the walk goes down.
    if (!ReadDirectory(0, 0, {}, {})) {
      return false;
    }
    // Ties references, so comparing keys copies no name strings.
    const auto key = [](const Resource& r) { return std::tie(r.type, r.name, r.language); };
    std::stable_sort(found_.begin(), found_.end(),
                     [&](const Resource& a, const Resource& b) { return key(a) < key(b); });
    // After the sort equal keys are neighbours, so comparing each resource with the one before
    // finds every duplicate. Nothing has gone into the table yet, so a refused tree leaves it
    // untouched.
    for (std::size_t i = 1; i < found_.size(); ++i) {
      if (key(found_[i - 1]) == key(found_[i])) {
        return Fail("resource " + KeyText(found_[i].type, found_[i].name, found_[i].language) +
                    " listed twice");
      }
    }
    for (Resource& resource : found_) {
      table.Add(std::move(resource));  // in order: each lands at the end
    }
    return true;
  }

 private:
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Level 0 lists types, level 1 names, level 2 languages over data entries.
  bool ReadDirectory(std::uint32_t offset, int level, const ResourceId& type,
                     const ResourceId& name) {
    // Marked before descending, so a directory that points back to itself or to a parent is caught
    // on the second arrival.
    if (!visited_.insert(offset).second) {
      return Fail("resource tree reaches a directory twice (a loop or a shared directory)");
    }
    if (!FitsIn(tree_.size(), offset, kDirectorySize)) {
      return Fail("resource directory outside the resource section");
    }
    // Named entries are counted at offset 12 and numbered ones at 14. They are added as size_t
    // because two full counts give 131070, which 16 bits cannot hold. The split itself is not
    // used: each entry's high bit tells its kind.
    const std::size_t count =
        std::size_t{Le16(tree_, offset + 12u)} + std::size_t{Le16(tree_, offset + 14u)};
    const std::uint64_t entries = std::uint64_t{offset} + kDirectorySize;
    // Covers the whole entry array at once, so the reads in the loop need no check of their own.
    if (!FitsIn(tree_.size(), entries, count * kEntrySize)) {
      return Fail("resource directory lists more entries than the resource section holds");
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(entries + i * kEntrySize);
      const std::uint32_t nameField = Le32(tree_, at);
      const std::uint32_t dataField = Le32(tree_, at + 4);
      ResourceId id;
      if ((nameField & kHighBit) != 0) {
        // The language is later taken with id.number(), so a name must not get past this point.
        if (level == 2) {
          return Fail("resource tree names a language");
        }
        if (!ReadName(nameField & ~kHighBit, id)) {
          return false;
        }
      } else {
        // Checked before the cast, which would otherwise turn 0x10000 into id 0.
        if (nameField > 0xFFFF) {
          return Fail("resource id out of range");
        }
        id = ResourceId::Number(static_cast<std::uint16_t>(nameField));
      }
      const bool isDirectory = (dataField & kHighBit) != 0;
      if (level < 2) {
        if (!isDirectory) {
          return Fail("resource tree shallower than type, name and language");
        }
        // A level 0 id becomes the type, and a level 1 id becomes the name under the type passed
        // down. Both go by reference to this loop's local id, which lives until the recursive call
        // returns.
        const bool ok = level == 0 ? ReadDirectory(dataField & ~kHighBit, 1, id, {})
                                   : ReadDirectory(dataField & ~kHighBit, 2, type, id);
        if (!ok) {
          return false;
        }
      } else {
        if (isDirectory) {
          return Fail("resource tree deeper than type, name and language");
        }
        if (!ReadData(dataField, type, name, id.number())) {
          return false;
        }
      }
    }
    return true;
  }

  bool ReadName(std::uint32_t offset, ResourceId& id) {
    if (!FitsIn(tree_.size(), offset, 2)) {
      return Fail("resource name outside the resource section");
    }
    // The string starts with its length in 16-bit units and has no terminator. With length 4 at
    // offset 0x120, the units fill 0x122 to 0x129.
    const std::size_t length = Le16(tree_, offset);
    if (!FitsIn(tree_.size(), std::uint64_t{offset} + 2, length * 2)) {
      return Fail("resource name outside the resource section");
    }
    std::u16string text(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
      text[i] = static_cast<char16_t>(Le16(tree_, offset + 2 + 2 * i));
    }
    id = ResourceId::Name(std::move(text));
    return true;
  }

  bool ReadData(std::uint32_t offset, const ResourceId& type, const ResourceId& name,
                std::uint16_t language) {
    // This offset counts from the start of the tree, while the address inside the entry is
    // relative to the image and may lie in another section.
    if (!FitsIn(tree_.size(), offset, kDataEntrySize)) {
      return Fail("resource data entry outside the resource section");
    }
    const std::uint32_t rva = Le32(tree_, offset);
    const std::uint32_t size = Le32(tree_, offset + 4u);
    const std::uint32_t codePage = Le32(tree_, offset + 8u);
    const RawRange* holder = nullptr;
    for (const RawRange& section : sections_) {
      // The first comparison keeps the subtraction from wrapping below zero. The whole block must
      // fit in one section, so one that runs over into the next is refused.
      if (rva >= section.rva && FitsIn(section.size, rva - section.rva, size)) {
        holder = &section;
        break;
      }
    }
    if (holder == nullptr) {
      return Fail("resource " + KeyText(type, name, language) +
                  ": data outside the sections' raw data");
    }
    // Entries may share their bytes; a table larger than the file would be a file that
    // points at one block over and over to make us copy it.
    totalBytes_ += size;
    // Checked before copying, and counted for resources left in the file too. In a 1000-byte file,
    // three entries sharing one 400-byte block reach 1200 and fail at the third. The 64-bit total
    // cannot wrap on 32-bit sizes.
    if (totalBytes_ > file_.size()) {
      return Fail("resources hold more bytes than the file (shared resource data)");
    }
    // Converts an image address to a file position: with a section at 0x3000 stored at file offset
    // 0x1200, address 0x3050 is read from 0x1250.
    const std::size_t at = holder->fileOffset + (rva - holder->rva);
    Resource resource{type, name, language, codePage, {}};
    if (leaveInFile_ != nullptr && type == *leaveInFile_) {
      // Only a view, so the resulting table depends on the caller's file buffer staying alive.
      resource.inFile = file_.subspan(at, size);
    } else {
      resource.data.assign(file_.begin() + static_cast<std::ptrdiff_t>(at),
                           file_.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    found_.push_back(std::move(resource));
    return true;
  }

  std::span<const std::uint8_t> file_;
  std::span<const RawRange> sections_;
  std::span<const std::uint8_t> tree_;
  // Null when every resource is to be copied.
  const ResourceId* leaveInFile_;
  std::string& error_;
  std::set<std::uint32_t> visited_;
  std::uint64_t totalBytes_ = 0;
  std::vector<Resource> found_;
};

// A run of resources in the table that share a key: one entry of a directory being built.
struct Group {
  std::size_t first = 0;  // index into the table
  std::size_t count = 0;
};

// Runs of equal keys in the table (by type, or by type and name).
template <typename Same>
std::vector<Group> Runs(const std::vector<Resource>& all, std::size_t begin, std::size_t end,
                        Same same) {
  std::vector<Group> runs;
  for (std::size_t i = begin; i < end; ++i) {
    // Compares with the first member of the current run, so equal keys must be adjacent. Types A,
    // A, B give {0, 2} and {2, 1}; an empty range gives no runs.
    if (runs.empty() || !same(all[runs.back().first], all[i])) {
      // Starts at zero because the increment below also counts the resource that opens the run.
      runs.push_back({i, 0});
    }
    ++runs.back().count;
  }
  return runs;
}

// A length word plus two bytes per unit, so a three-letter name takes 8 bytes. Numbers sit in the
// entry itself and need no string.
std::uint64_t StringSize(const ResourceId& id) {
  return id.isNumber() ? 0 : 2 + 2 * std::uint64_t{id.name().size()};
}

// Where everything of a resource section goes, in bytes from its start. Fixed so the same
// table always gives the same bytes: the root directory, the type directories, the name
// directories (each directory's entries follow it), then the name strings of types and
// names in tree order, then on an 8-byte boundary the data entries in table order, then
// each resource's bytes on an 8-byte boundary. In 64 bits, so that the size is known
// before anything is allocated.
struct SectionLayout {
  std::vector<Group> types;               // runs of one type in the table
  std::vector<std::vector<Group>> names;  // per type, runs of one name
  std::vector<std::uint64_t> typeDirs;    // per type
  // Flat across all types, unlike the nested names, so readers must keep one running index.
  std::vector<std::uint64_t> nameDirs;    // per name, in tree order
  // Numbered ids get a slot here and in nameStrings too, which keeps the indexes parallel; those
  // offsets take no space and are never written.
  std::vector<std::uint64_t> typeStrings;
  std::vector<std::uint64_t> nameStrings;
  std::uint64_t dataEntries = 0;
  std::vector<std::uint64_t> dataOffsets;  // per resource
  std::uint64_t size = 0;
};

// The layout of `table`; nothing with `error` set when a directory would list more entries
// than its 16-bit counts hold.
std::optional<SectionLayout> LayOut(const ResourceTable& table, std::string& error) {
  const std::vector<Resource>& all = table.all();
  SectionLayout layout;
  layout.types = Runs(all, 0, all.size(),
                      [](const Resource& a, const Resource& b) { return a.type == b.type; });
  // Names are grouped inside one type's run, so the same name under two types yields two
  // directories.
  for (const Group& type : layout.types) {
    layout.names.push_back(
        Runs(all, type.first, type.first + type.count,
             [](const Resource& a, const Resource& b) { return a.name == b.name; }));
  }
  // Tests named and numbered entries together, so each of the two 16-bit counts is certain to fit.
  const auto tooMany = [&](std::size_t count) {
    if (count > 0xFFFF) {
      error = "a resource directory would list more than 65535 entries";
      return true;
    }
    return false;
  };
  if (tooMany(layout.types.size())) {
    return std::nullopt;
  }

  // Each step records the running size as an offset, then adds what goes there. For one numbered
  // type, name and language with 10 bytes of data: the type directory is at 24, the name directory
  // at 48, the data entry at 72, the data at 88, and the size is 98.
  std::uint64_t size = kDirectorySize + kEntrySize * layout.types.size();
  for (const std::vector<Group>& names : layout.names) {
    if (tooMany(names.size())) {
      return std::nullopt;
    }
    layout.typeDirs.push_back(size);
    size += kDirectorySize + kEntrySize * names.size();
  }
  // A second pass, because all type directories come before the first name directory.
  for (const std::vector<Group>& names : layout.names) {
    for (const Group& name : names) {
      if (tooMany(name.count)) {
        return std::nullopt;
      }
      layout.nameDirs.push_back(size);
      size += kDirectorySize + kEntrySize * name.count;
    }
  }
  for (const Group& type : layout.types) {
    layout.typeStrings.push_back(size);
    size += StringSize(all[type.first].type);
  }
  for (const std::vector<Group>& names : layout.names) {
    for (const Group& name : names) {
      layout.nameStrings.push_back(size);
      size += StringSize(all[name.first].name);
    }
  }
  size = AlignUp(size, kDataAlignment);
  layout.dataEntries = size;
  size += kDataEntrySize * all.size();
  for (const Resource& resource : all) {
    // Pads before a resource, never after the last: data ending at 98 puts the next resource at
    // 104, but a final one ends the section at 98.
    size = AlignUp(size, kDataAlignment);
    layout.dataOffsets.push_back(size);
    size += resource.data.size();
  }
  layout.size = size;
  return layout;
}

// The section's bytes as `layout` places them, handed to `sink` in order: the directories,
// names and data entries as one piece, then each resource's bytes after the zeros that
// align them. Time stamps, characteristics and versions are zero.
bool WriteSection(const ResourceTable& table, const SectionLayout& layout, std::uint32_t sectionRva,
                  const std::function<bool(std::span<const std::uint8_t>)>& sink) {
  const std::vector<Resource>& all = table.all();
  // An empty table has no first resource; its section is just the 16-byte root directory with zero
  // counts.
  const std::uint64_t directoryEnd = all.empty() ? layout.size : layout.dataOffsets.front();
  // The zero fill supplies every field not written below, as well as the padding after the names.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(directoryEnd), 0);
  const std::span<std::uint8_t> bytes(out);
  // Loses nothing once ResourceSectionSize has accepted the table, since it keeps the section's
  // end within 32 bits.
  const auto u32 = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
  // Writes only the two counts: three ids of which one is a name give 1 and 2. The entries are put
  // separately, in table order.
  const auto putDirectory = [&](std::uint64_t at, const std::vector<ResourceId>& ids) {
    std::uint16_t named = 0;
    for (const ResourceId& id : ids) {
      named = static_cast<std::uint16_t>(named + (id.isNumber() ? 0 : 1));
    }
    PutLe16(bytes, static_cast<std::size_t>(at + 12), named);
    PutLe16(bytes, static_cast<std::size_t>(at + 14),
            static_cast<std::uint16_t>(ids.size() - named));
  };
  const auto putString = [&](std::uint64_t at, const ResourceId& id) {
    PutLe16(bytes, static_cast<std::size_t>(at), static_cast<std::uint16_t>(id.name().size()));
    for (std::size_t i = 0; i < id.name().size(); ++i) {
      PutLe16(bytes, static_cast<std::size_t>(at + 2 + 2 * i), id.name()[i]);
    }
  };
  // The string offset is ignored for a numbered id. The target is stored as given, so callers add
  // the high bit when it is a directory.
  const auto putEntry = [&](std::uint64_t at, const ResourceId& id, std::uint64_t string,
                            std::uint32_t target) {
    PutLe32(bytes, static_cast<std::size_t>(at),
            id.isNumber() ? id.number() : (kHighBit | u32(string)));
    PutLe32(bytes, static_cast<std::size_t>(at + 4), target);
  };

  const std::vector<Group>& types = layout.types;
  std::vector<ResourceId> ids;
  for (const Group& type : types) {
    ids.push_back(all[type.first].type);
  }
  putDirectory(0, ids);
  // Runs on across types to match the flat nameDirs and nameStrings; restarting it per type would
  // point entries at another type's names.
  std::size_t nameIndex = 0;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const ResourceId& type = all[types[t].first].type;
    const std::uint64_t typeDir = layout.typeDirs[t];
    putEntry(kDirectorySize + kEntrySize * t, type, layout.typeStrings[t], kHighBit | u32(typeDir));
    if (!type.isNumber()) {
      putString(layout.typeStrings[t], type);
    }
    const std::vector<Group>& names = layout.names[t];
    ids.clear();
    for (const Group& name : names) {
      ids.push_back(all[name.first].name);
    }
    putDirectory(typeDir, ids);
    for (std::size_t n = 0; n < names.size(); ++n, ++nameIndex) {
      const Group& group = names[n];
      const ResourceId& name = all[group.first].name;
      const std::uint64_t dir = layout.nameDirs[nameIndex];
      putEntry(typeDir + kDirectorySize + kEntrySize * n, name, layout.nameStrings[nameIndex],
               kHighBit | u32(dir));
      if (!name.isNumber()) {
        putString(layout.nameStrings[nameIndex], name);
      }
      // Languages are always numbers, so the named count at offset 12 stays zero.
      PutLe16(bytes, static_cast<std::size_t>(dir + 14), static_cast<std::uint16_t>(group.count));
      for (std::size_t l = 0; l < group.count; ++l) {
        const std::size_t r = group.first + l;
        // No high bit on the target, which marks it as a data entry. Data entries are in table
        // order, so the table index r finds it directly.
        putEntry(dir + kDirectorySize + kEntrySize * l, ResourceId::Number(all[r].language), 0,
                 u32(layout.dataEntries + kDataEntrySize * r));
      }
    }
  }
  for (std::size_t r = 0; r < all.size(); ++r) {
    const auto at = static_cast<std::size_t>(layout.dataEntries + kDataEntrySize * r);
    // The one place that stores an image address instead of an offset in the section: offset 0x58
    // in a section at 0x5000 becomes 0x5058.
    PutLe32(bytes, at, u32(sectionRva + layout.dataOffsets[r]));
    PutLe32(bytes, at + 4, u32(all[r].data.size()));
    PutLe32(bytes, at + 8, all[r].codePage);
  }
  if (!sink(out)) {
    return false;
  }
  // Offsets are rounded up to 8, so a gap is at most 7 bytes and this array always covers it.
  static constexpr std::uint8_t kZeros[kDataAlignment] = {};
  std::uint64_t written = directoryEnd;
  for (std::size_t r = 0; r < all.size(); ++r) {
    // Zero for the first resource, because the first piece already ends where its data begins.
    const auto padding = static_cast<std::size_t>(layout.dataOffsets[r] - written);
    if ((padding > 0 && !sink(std::span<const std::uint8_t>(kZeros, padding))) ||
        !sink(all[r].data)) {
      return false;
    }
    written = layout.dataOffsets[r] + all[r].data.size();
  }
  return true;
}

}  // namespace

// The ranges in sections must lie inside file, since the bytes are taken from it without a further
// check.
std::optional<ResourceTable> ReadResourceTree(std::span<const std::uint8_t> file,
                                              std::span<const RawRange> sections,
                                              std::uint32_t treeRva, std::string& error,
                                              const ResourceId* leaveInFile) {
  for (const RawRange& section : sections) {
    // The comparison is strict, so the root has at least one byte of raw data behind it; the
    // directory's full size is checked by the reader.
    if (treeRva >= section.rva && treeRva - section.rva < section.size) {
      const std::size_t start = section.fileOffset + (treeRva - section.rva);
      // The tree span runs from the root to the end of its section. In a 0x800-byte section at
      // 0x3000, a root at 0x3100 leaves 0x700 bytes, and tree offsets count from that root.
      const std::size_t size = section.size - (treeRva - section.rva);
      TreeReader reader(file, sections, file.subspan(start, size), leaveInFile, error);
      ResourceTable table;
      if (!reader.Read(table)) {
        return std::nullopt;
      }
      return table;
    }
  }
  error = "resource directory outside the sections' raw data";
  return std::nullopt;
}

std::optional<std::uint64_t> ResourceSectionSize(const ResourceTable& table,
                                                 std::uint32_t sectionRva, std::size_t mostBytes,
                                                 std::string& error) {
  const std::optional<SectionLayout> layout = LayOut(table, error);
  if (!layout) {
    return std::nullopt;
  }
  // The sum is done in 64 bits, so it cannot wrap before the comparison. This limit covers both
  // the section offsets and the addresses in the data entries.
  if (layout->size > mostBytes || sectionRva + layout->size > 0xFFFFFFFFull) {
    error = "the resources would make the program file too large";
    return std::nullopt;
  }
  return layout->size;
}

// The layout is computed again from the table, so the table must not change after its size was
// taken. A layout error gives false without its text, before sink sees anything.
bool WriteResourceSection(const ResourceTable& table, std::uint32_t sectionRva,
                          const std::function<bool(std::span<const std::uint8_t>)>& sink) {
  std::string error;
  const std::optional<SectionLayout> layout = LayOut(table, error);
  return layout && WriteSection(table, *layout, sectionRva, sink);
}

std::optional<std::vector<std::uint8_t>> BuildResourceSection(const ResourceTable& table,
                                                              std::uint32_t sectionRva,
                                                              std::size_t mostBytes,
                                                              std::string& error) {
  const std::optional<std::uint64_t> size =
      ResourceSectionSize(table, sectionRva, mostBytes, error);
  if (!size) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  // Reserves the exact final size, so appending the pieces never reallocates.
  out.reserve(static_cast<std::size_t>(*size));
  // The result needs no check: this sink always returns true, and the same layout has just
  // succeeded in ResourceSectionSize.
  WriteResourceSection(table, sectionRva, [&](std::span<const std::uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  });
  return out;
}

}  // namespace pbo::pe
