#include "image.hpp"

#include <algorithm>
#include <utility>

#include "le_bytes.hpp"
#include "resource_tree.hpp"

namespace pbo::pe {
namespace {

constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kMostSections = 96;  // the loader's own limit
constexpr std::size_t kDebugEntrySize = 28;
constexpr std::uint32_t kInitializedData = 0x40;
constexpr std::uint32_t kMostFileAlignment = 0x10000;
constexpr std::uint32_t kMostSectionAlignment = 0x10000000;
constexpr std::size_t kResourceDirectory = 2;
constexpr std::size_t kCertificateDirectory = 4;
constexpr std::size_t kRelocationDirectory = 5;
constexpr std::size_t kDebugDirectory = 6;
// Optional header fields common to both word sizes.
constexpr std::size_t kSizeOfInitializedData = 8;
constexpr std::size_t kAddressOfEntryPoint = 16;
constexpr std::size_t kSectionAlignment = 32;
constexpr std::size_t kFileAlignment = 36;
constexpr std::size_t kSizeOfImage = 56;
constexpr std::size_t kSizeOfHeaders = 60;
constexpr std::size_t kCheckSum = 64;

struct Section {
  std::size_t header = 0;  // file offset of its section table entry
  std::string name;
  std::uint32_t virtualSize = 0;
  std::uint32_t rva = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t characteristics = 0;

  // The address range the section takes in memory (a virtual size of zero means the raw size).
  std::uint64_t Span(std::uint32_t alignment) const {
    return AlignUp(std::max(virtualSize, rawSize), alignment);
  }
  RawRange Raw() const {
    const std::uint32_t held = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
    return {rva, held, rawOffset};
  }
};

struct Directory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
  bool empty() const { return rva == 0 && size == 0; }
};

// The headers of a program file, every field range-checked.
struct Headers {
  std::size_t peOffset = 0;
  std::size_t optional = 0;
  std::size_t directories = 0;  // file offset of data directory 0
  bool is64 = false;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::uint32_t symbolTable = 0;
  std::vector<Directory> directory;
  std::vector<Section> sections;
  bool signaturePresent = false;  // a certificate table, accepted by SignedImages::kSkip

  Directory Dir(std::size_t index) const {
    return index < directory.size() ? directory[index] : Directory{};
  }
};

bool PowerOfTwo(std::uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

bool Overlaps(std::uint64_t a, std::uint64_t aSize, std::uint64_t b, std::uint64_t bSize) {
  return a < b + bSize && b < a + aSize;
}

// Empty when the certificate table `table` may be skipped in a file of `fileSize` bytes
// whose sections' raw data ends at `sectionsEnd`; else the fault. A signature is appended
// to the image: after the sections, 8-byte aligned, running to the file's end.
std::string CertificateTableFault(Directory table, std::uint64_t sectionsEnd,
                                  std::uint64_t fileSize) {
  if (table.rva == 0) {
    return "certificate table with a size but no file offset";
  }
  if (table.size == 0) {
    return "certificate table with a file offset but no size";
  }
  if (table.rva % 8 != 0) {
    return "certificate table not on an 8-byte boundary";
  }
  if (table.rva < sectionsEnd) {
    return "certificate table overlaps the sections or the headers";
  }
  if (!FitsIn(fileSize, table.rva, table.size)) {
    return "certificate table runs past the end of the file";
  }
  // Between the sections and the table only the padding up to its boundary.
  if (table.rva - sectionsEnd >= 8 || std::uint64_t{table.rva} + table.size < fileSize) {
    return "data after the last section besides the certificate table (an overlay)";
  }
  return {};
}

std::optional<Headers> ReadHeaders(std::span<const std::uint8_t> file, std::string& error,
                                   SignedImages signedImages = SignedImages::kRefuse) {
  const auto fail = [&](const char* message) {
    error = message;
    return std::nullopt;
  };
  if (file.size() > kMostImageBytes) {
    return fail("program file too large");
  }
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') {
    return fail("not a program file (no MZ header)");
  }
  Headers h;
  h.peOffset = Le32(file, 0x3C);
  if (!FitsIn(file.size(), h.peOffset, 4 + kCoffHeaderSize) || file[h.peOffset] != 'P' ||
      file[h.peOffset + 1] != 'E' || file[h.peOffset + 2] != 0 || file[h.peOffset + 3] != 0) {
    return fail("not a program file (no PE signature)");
  }
  const std::size_t coff = h.peOffset + 4;
  const std::size_t sectionCount = Le16(file, coff + 2);
  h.symbolTable = Le32(file, coff + 8);
  const std::size_t optionalSize = Le16(file, coff + 16);
  h.optional = coff + kCoffHeaderSize;
  if (optionalSize < 2 || !FitsIn(file.size(), h.optional, optionalSize)) {
    return fail("not a program file (optional header outside the file)");
  }
  const std::uint16_t magic = Le16(file, h.optional);
  if (magic != 0x10b && magic != 0x20b) {
    return fail("not a program file (unknown optional header)");
  }
  h.is64 = magic == 0x20b;
  const std::size_t countAt = h.is64 ? 108 : 92;
  if (optionalSize < countAt + 4) {
    return fail("optional header too short");
  }
  h.directories = h.optional + countAt + 4;
  const std::uint64_t directoryCount = Le32(file, h.optional + countAt);
  if (directoryCount > 16 || countAt + 4 + directoryCount * 8 > optionalSize) {
    return fail("data directories do not fit the optional header");
  }
  for (std::size_t i = 0; i < directoryCount; ++i) {
    h.directory.push_back(
        {Le32(file, h.directories + 8 * i), Le32(file, h.directories + 8 * i + 4)});
  }
  const Directory certificates = h.Dir(kCertificateDirectory);
  if (!certificates.empty() && signedImages == SignedImages::kRefuse) {
    return fail("signed: sign the result afterwards instead");
  }
  h.sectionAlignment = Le32(file, h.optional + kSectionAlignment);
  h.fileAlignment = Le32(file, h.optional + kFileAlignment);
  if (!PowerOfTwo(h.sectionAlignment) || !PowerOfTwo(h.fileAlignment) ||
      h.fileAlignment > kMostFileAlignment || h.sectionAlignment > kMostSectionAlignment ||
      h.fileAlignment > h.sectionAlignment) {
    return fail("section or file alignment out of range");
  }
  const std::size_t table = h.optional + optionalSize;
  if (sectionCount == 0 || sectionCount > kMostSections ||
      !FitsIn(file.size(), table, sectionCount * kSectionHeaderSize)) {
    return fail("section table out of range");
  }
  const std::uint64_t tableEnd = table + sectionCount * kSectionHeaderSize;
  std::uint64_t nextRva = 0;
  std::uint64_t nextRaw = tableEnd;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    Section s;
    s.header = table + i * kSectionHeaderSize;
    for (std::size_t c = 0; c < 8 && file[s.header + c] != 0; ++c) {
      const std::uint8_t ch = file[s.header + c];
      s.name.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?');
    }
    s.virtualSize = Le32(file, s.header + 8);
    s.rva = Le32(file, s.header + 12);
    s.rawSize = Le32(file, s.header + 16);
    s.rawOffset = Le32(file, s.header + 20);
    s.characteristics = Le32(file, s.header + 36);
    if (s.rva < nextRva) {
      return fail("sections overlap or are out of address order");
    }
    nextRva = s.rva + s.Span(h.sectionAlignment);
    if (nextRva > 0xFFFFFFFFull) {
      return fail("sections beyond the 32-bit address range");
    }
    if (s.rawSize != 0) {
      if (!FitsIn(file.size(), s.rawOffset, s.rawSize)) {
        return fail("section raw data outside the file");
      }
      // The writer rewrites the section table and copies the data after it: the two must
      // not share bytes, and the data must follow the table's order.
      if (s.rawOffset < nextRaw) {
        return fail("section raw data overlaps the headers or is out of file order");
      }
      nextRaw = std::uint64_t{s.rawOffset} + s.rawSize;
    }
    h.sections.push_back(std::move(s));
  }
  if (h.symbolTable != 0) {
    return fail("data after the last section (a symbol table): strip the program first");
  }
  if (!certificates.empty()) {
    if (std::string fault = CertificateTableFault(certificates, nextRaw, file.size());
        !fault.empty()) {
      error = std::move(fault);
      return std::nullopt;
    }
    h.signaturePresent = true;
  } else if (nextRaw < file.size()) {
    return fail("data after the last section (an overlay or a symbol table)");
  }
  return h;
}

// Where a relative address lies in the file, when a section holds it as raw data.
std::optional<std::size_t> FileOffset(const Headers& h, std::uint32_t rva, std::uint32_t size) {
  for (const Section& s : h.sections) {
    const RawRange raw = s.Raw();
    if (rva >= raw.rva && FitsIn(raw.size, rva - raw.rva, size)) {
      return raw.fileOffset + (rva - raw.rva);
    }
  }
  return std::nullopt;
}

// The resource section and the relocation section behind it, if any, checked to be free
// to move and grow: nothing but their own data directories may point into them.
struct Movable {
  std::size_t resource = 0;
  std::optional<std::size_t> relocation;
};

// An address range that moves: every pointer into it must be one the writer updates.
struct MovingRange {
  std::uint64_t rva = 0;
  std::uint64_t size = 0;
  std::size_t ownDirectory = 0;
  const char* what = "";
};

// What the checks of a move look at: the file, its headers and the sections that move.
struct MovePlan {
  std::span<const std::uint8_t> file;
  const Headers& h;
  Movable movable;
  std::vector<MovingRange> moving;

  MovePlan(std::span<const std::uint8_t> bytes, const Headers& headers, const Movable& m)
      : file(bytes), h(headers), movable(m) {
    const Section& res = h.sections[m.resource];
    moving.push_back(
        {res.rva, res.Span(h.sectionAlignment), kResourceDirectory, "the resource section"});
    if (m.relocation) {
      const Section& rel = h.sections[*m.relocation];
      moving.push_back(
          {rel.rva, rel.Span(h.sectionAlignment), kRelocationDirectory, "the relocation section"});
    }
  }

  bool Staying(std::size_t index) const {
    return index != movable.resource && (!movable.relocation || index != *movable.relocation);
  }

  std::uint32_t EntryPoint() const { return Le32(file, h.optional + kAddressOfEntryPoint); }

  // Addresses past every section (or in a gap) are no safer than moving ones: the rebuilt
  // section or the moved relocations may come to cover them. What the image points at
  // must lie in the headers or in a section that keeps its place.
  bool InPlace(std::uint64_t rva, std::uint64_t size, bool headersToo) const {
    if (headersToo && FitsIn(Le32(file, h.optional + kSizeOfHeaders), rva, size)) {
      return true;
    }
    for (std::size_t s = 0; s < h.sections.size(); ++s) {
      const Section& section = h.sections[s];
      if (Staying(s) && rva >= section.rva &&
          FitsIn(section.Span(h.sectionAlignment), rva - section.rva, size)) {
        return true;
      }
    }
    return false;
  }
};

// The resource section must start with the resource directory and be followed by nothing
// but the relocation section.
std::optional<Movable> LocateMovable(const Headers& h, std::string& error) {
  const Directory resources = h.Dir(kResourceDirectory);
  if (resources.rva == 0 || resources.size == 0) {
    error = "no resource section";
    return std::nullopt;
  }
  const auto holder = std::find_if(h.sections.begin(), h.sections.end(), [&](const Section& s) {
    return resources.rva >= s.rva && resources.rva - s.rva < s.Span(h.sectionAlignment);
  });
  if (holder == h.sections.end()) {
    error = "resource directory outside every section";
    return std::nullopt;
  }
  if (holder->rva != resources.rva) {
    error = "resources share their section with other data";
    return std::nullopt;
  }
  Movable m;
  m.resource = static_cast<std::size_t>(holder - h.sections.begin());
  const std::size_t count = h.sections.size();
  if (m.resource + 2 < count) {
    error = "sections after the resource section (" + h.sections[m.resource + 1].name + ", " +
            h.sections[m.resource + 2].name + ")";
    return std::nullopt;
  }
  if (m.resource + 2 == count) {
    const Directory relocations = h.Dir(kRelocationDirectory);
    const Section& last = h.sections.back();
    if (relocations.empty() || relocations.rva < last.rva ||
        !FitsIn(last.Raw().size, relocations.rva - last.rva, relocations.size)) {
      error = "a section after the resource section (" + last.name +
              ") other than the relocation section";
      return std::nullopt;
    }
    m.relocation = count - 1;
  }
  return m;
}

// Empty when no data directory but a range's own, and not the entry point, points into a
// moving range; else the fault. The certificate table's holds a file offset, not an
// address: it points at no section.
std::string PointerIntoMovingFault(const MovePlan& plan) {
  for (const MovingRange& range : plan.moving) {
    for (std::size_t d = 0; d < plan.h.directory.size(); ++d) {
      const Directory dir = plan.h.Dir(d);
      if (d != range.ownDirectory && d != kCertificateDirectory && !dir.empty() &&
          Overlaps(dir.rva, std::max<std::uint32_t>(dir.size, 1), range.rva, range.size)) {
        return "data directory " + std::to_string(d) + " points into " + range.what;
      }
    }
    const std::uint32_t entry = plan.EntryPoint();
    if (entry != 0 && Overlaps(entry, 1, range.rva, range.size)) {
      return std::string("the entry point lies in ") + range.what;
    }
  }
  return {};
}

// Empty when every other data directory (the certificate's holds a file offset, not an
// address) and the entry point lie where they keep their place; else the fault.
std::string PointerOutsideStayingFault(const MovePlan& plan) {
  for (std::size_t d = 0; d < plan.h.directory.size(); ++d) {
    const Directory dir = plan.h.Dir(d);
    if (d != kResourceDirectory && d != kRelocationDirectory && d != kCertificateDirectory &&
        !dir.empty() && !plan.InPlace(dir.rva, dir.size, true)) {
      return "data directory " + std::to_string(d) +
             " points outside the sections that keep their place";
    }
  }
  const std::uint32_t entryPoint = plan.EntryPoint();
  if (entryPoint != 0 && !plan.InPlace(entryPoint, 1, false)) {
    return "the entry point lies outside the sections that keep their place";
  }
  return {};
}

// Debug data is found through its own table, by address and by file offset. Both must lie
// in a section that stays where it is: anywhere else (the resource or relocation section,
// or the slack the rewrite gives to them) the bytes would move or be overwritten.
std::string DebugDataFault(const MovePlan& plan) {
  const Headers& h = plan.h;
  const Directory debug = h.Dir(kDebugDirectory);
  if (debug.empty()) {
    return {};
  }
  const auto at = FileOffset(h, debug.rva, debug.size);
  if (!at) {
    return "debug directory outside the sections' raw data";
  }
  for (std::size_t i = 0; i + kDebugEntrySize <= debug.size; i += kDebugEntrySize) {
    const std::uint32_t size = Le32(plan.file, *at + i + 16);
    const std::uint32_t rva = Le32(plan.file, *at + i + 20);
    const std::uint32_t raw = Le32(plan.file, *at + i + 24);
    bool rvaHeld = size == 0 || rva == 0;
    bool rawHeld = size == 0 || raw == 0;
    for (std::size_t s = 0; s < h.sections.size(); ++s) {
      const Section& section = h.sections[s];
      if (!plan.Staying(s)) {
        continue;
      }
      rvaHeld = rvaHeld || (rva >= section.rva &&
                            FitsIn(section.Span(h.sectionAlignment), rva - section.rva, size));
      rawHeld = rawHeld || (raw >= section.rawOffset &&
                            FitsIn(section.rawSize, raw - section.rawOffset, size));
    }
    if (!rvaHeld || !rawHeld) {
      return "debug data outside the sections that keep their place";
    }
  }
  return {};
}

// A base relocation patches an address at load time; one inside a section we rebuild or
// move would patch bytes that are no longer there.
std::string RelocationFault(const MovePlan& plan) {
  const Directory relocations = plan.h.Dir(kRelocationDirectory);
  if (relocations.empty()) {
    return {};
  }
  const auto at = FileOffset(plan.h, relocations.rva, relocations.size);
  if (!at) {
    return "relocation data outside the sections' raw data";
  }
  std::size_t pos = 0;
  while (pos + 8 <= relocations.size) {
    const std::uint32_t page = Le32(plan.file, *at + pos);
    const std::uint32_t blockSize = Le32(plan.file, *at + pos + 4);
    if (blockSize == 0) {
      break;  // padding after the last block
    }
    if (blockSize < 8 || blockSize > relocations.size - pos) {
      return "malformed relocation block";
    }
    for (std::size_t e = 8; e + 2 <= blockSize; e += 2) {
      const std::uint16_t item = Le16(plan.file, *at + pos + e);
      if ((item >> 12) == 0) {
        continue;  // alignment filler
      }
      const std::uint64_t target = std::uint64_t{page} + (item & 0xFFFu);
      for (const MovingRange& range : plan.moving) {
        if (Overlaps(target, 1, range.rva, range.size)) {
          return std::string("a base relocation patches ") + range.what;
        }
      }
      if (!plan.InPlace(target, 1, false)) {
        return "a base relocation patches an address outside the sections";
      }
    }
    pos += blockSize;
  }
  return {};
}

// The sections that move, once each check has passed; else nothing, `error` the first fault.
std::optional<Movable> FindMovable(std::span<const std::uint8_t> file, const Headers& h,
                                   std::string& error) {
  const std::optional<Movable> movable = LocateMovable(h, error);
  if (!movable) {
    return std::nullopt;
  }
  const MovePlan plan(file, h, *movable);
  for (const auto check :
       {PointerIntoMovingFault, PointerOutsideStayingFault, DebugDataFault, RelocationFault}) {
    if (std::string fault = check(plan); !fault.empty()) {
      error = std::move(fault);
      return std::nullopt;
    }
  }
  return movable;
}

// ImageChecksum computed over pieces given in order. The one's-complement sum is the same
// whether it is folded after every word or once at the end, so the words' sum is kept
// whole (a 64-bit sum of 16-bit words cannot overflow below 2^48 words).
class StreamedChecksum {
 public:
  explicit StreamedChecksum(std::uint64_t skipped) : skipped_(skipped) {}

  void Add(std::span<const std::uint8_t> piece) {
    for (const std::uint8_t byte : piece) {
      if (at_ < skipped_ || at_ - skipped_ >= 4) {
        sum_ += (at_ & 1) == 0 ? byte : std::uint64_t{byte} << 8;
      }
      ++at_;
    }
  }

  std::uint32_t Finish(std::uint64_t length) const {
    std::uint64_t sum = sum_;
    while ((sum >> 16) != 0) {
      sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint32_t>(sum + length);
  }

 private:
  std::uint64_t skipped_;
  std::uint64_t at_ = 0;
  std::uint64_t sum_ = 0;
};

}  // namespace

std::optional<Image> Image::Read(std::span<const std::uint8_t> file, std::string& error) {
  const auto headers = ReadHeaders(file, error);
  if (!headers) {
    return std::nullopt;
  }
  const auto movable = FindMovable(file, *headers, error);
  if (!movable) {
    return std::nullopt;
  }
  std::vector<RawRange> raw;
  for (const Section& s : headers->sections) {
    raw.push_back(s.Raw());
  }
  auto table = ReadResourceTree(file, raw, headers->Dir(kResourceDirectory).rva, error);
  if (!table) {
    return std::nullopt;
  }
  Image image;
  image.file_.assign(file.begin(), file.end());
  image.resources_ = std::move(*table);
  image.is64_ = headers->is64;
  image.peOffset_ = headers->peOffset;
  image.resourceSection_ = movable->resource;
  image.relocationSection_ = movable->relocation;
  return image;
}

std::optional<ResourceTable> Image::ReadResources(std::span<const std::uint8_t> file,
                                                  const ResourceId* leaveInFile, std::string& error,
                                                  SignedImages signedImages,
                                                  bool* signaturePresent) {
  const auto headers = ReadHeaders(file, error, signedImages);
  if (!headers || !FindMovable(file, *headers, error)) {
    return std::nullopt;
  }
  if (signaturePresent != nullptr) {
    *signaturePresent = headers->signaturePresent;
  }
  std::vector<RawRange> raw;
  for (const Section& s : headers->sections) {
    raw.push_back(s.Raw());
  }
  return ReadResourceTree(file, raw, headers->Dir(kResourceDirectory).rva, error, leaveInFile);
}

std::vector<std::uint8_t> Image::Write(std::string& error) const {
  class Collected final : public ImageSink {
   public:
    bool Append(std::span<const std::uint8_t> piece) override {
      bytes.insert(bytes.end(), piece.begin(), piece.end());
      return true;
    }
    bool Overwrite(std::size_t offset, std::span<const std::uint8_t> piece) override {
      std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
      return true;
    }
    std::vector<std::uint8_t> bytes;
  } collected;
  if (!WriteTo(collected, error)) {
    return {};
  }
  return std::move(collected.bytes);
}

bool Image::WriteTo(ImageSink& sink, std::string& error) const {
  // The headers were checked by Read; reading them again gives the same offsets.
  const auto headers = ReadHeaders(file_, error);
  if (!headers || headers->peOffset != peOffset_) {
    return false;
  }
  const Headers& h = *headers;
  const Section& oldResource = h.sections[resourceSection_];
  const auto sectionSize = ResourceSectionSize(resources_, oldResource.rva, kMostImageBytes, error);
  if (!sectionSize) {
    return false;
  }
  const std::uint64_t resourceSize = *sectionSize;
  const std::uint64_t resourceRaw = AlignUp(resourceSize, h.fileAlignment);
  std::uint64_t end = oldResource.rawOffset + resourceRaw;
  std::uint64_t imageEnd = oldResource.rva + resourceSize;
  std::uint64_t relocationRva = 0;
  std::uint64_t relocationRaw = 0;
  if (relocationSection_) {
    const Section& rel = h.sections[*relocationSection_];
    relocationRva = AlignUp(imageEnd, h.sectionAlignment);
    relocationRaw = AlignUp(end, h.fileAlignment);
    end = relocationRaw + rel.rawSize;
    imageEnd = relocationRva + (rel.virtualSize == 0 ? rel.rawSize : rel.virtualSize);
  }
  const std::uint64_t sizeOfImage = AlignUp(imageEnd, h.sectionAlignment);
  if (end > kMostImageBytes || sizeOfImage > 0xFFFFFFFFull) {
    error = "the resources would make the program file too large";
    return false;
  }

  // Everything before the resource section, the headers that change included (the
  // reader placed every section's raw data after the section table).
  std::vector<std::uint8_t> head(
      file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(oldResource.rawOffset));
  const std::span<std::uint8_t> bytes(head);
  const auto u32 = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
  PutLe32(bytes, oldResource.header + 8, u32(resourceSize));
  PutLe32(bytes, oldResource.header + 16, u32(resourceRaw));
  PutLe32(bytes, h.directories + 8 * kResourceDirectory, oldResource.rva);
  PutLe32(bytes, h.directories + 8 * kResourceDirectory + 4, u32(resourceSize));
  if (relocationSection_) {
    const Section& rel = h.sections[*relocationSection_];
    PutLe32(bytes, rel.header + 12, u32(relocationRva));
    PutLe32(bytes, rel.header + 20, rel.rawSize == 0 ? 0 : u32(relocationRaw));
    const Directory dir = h.Dir(kRelocationDirectory);
    PutLe32(bytes, h.directories + 8 * kRelocationDirectory,
            u32(relocationRva + (dir.rva - rel.rva)));
  }
  PutLe32(bytes, h.optional + kSizeOfImage, u32(sizeOfImage));
  // The linker counts the raw size of every initialized-data section; only ours changed.
  if ((oldResource.characteristics & kInitializedData) != 0) {
    const std::int64_t counted = Le32(file_, h.optional + kSizeOfInitializedData);
    const std::int64_t updated =
        counted - std::int64_t{oldResource.rawSize} + static_cast<std::int64_t>(resourceRaw);
    PutLe32(bytes, h.optional + kSizeOfInitializedData,
            u32(static_cast<std::uint64_t>(std::clamp<std::int64_t>(updated, 0, 0xFFFFFFFF))));
  }
  const std::size_t checksumAt = h.optional + kCheckSum;
  PutLe32(bytes, checksumAt, 0);

  StreamedChecksum checksum(checksumAt);
  std::uint64_t written = 0;
  const auto put = [&](std::span<const std::uint8_t> piece) {
    checksum.Add(piece);
    written += piece.size();
    return sink.Append(piece);
  };
  const auto zerosUpTo = [&](std::uint64_t offset) {
    static constexpr std::uint8_t kZeros[4096] = {};
    while (written < offset) {
      const auto piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(offset - written, sizeof kZeros));
      if (!put(std::span<const std::uint8_t>(kZeros, piece))) {
        return false;
      }
    }
    return true;
  };
  if (!put(head) || !WriteResourceSection(resources_, oldResource.rva, put) ||
      !zerosUpTo(oldResource.rawOffset + resourceRaw)) {
    return false;
  }
  if (relocationSection_) {
    const Section& rel = h.sections[*relocationSection_];
    if (!zerosUpTo(relocationRaw) ||
        !put(std::span<const std::uint8_t>(file_).subspan(rel.rawOffset, rel.rawSize))) {
      return false;
    }
  }
  std::uint8_t sum[4] = {};
  PutLe32(sum, 0, checksum.Finish(written));
  return sink.Overwrite(checksumAt, sum);
}

std::uint32_t ImageChecksum(std::span<const std::uint8_t> file, std::size_t checksumOffset) {
  const auto byteAt = [&](std::size_t i) -> std::uint32_t {
    if (i >= file.size() || (i >= checksumOffset && i - checksumOffset < 4)) {
      return 0;
    }
    return file[i];
  };
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    sum += byteAt(i) | (byteAt(i + 1) << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace pbo::pe
