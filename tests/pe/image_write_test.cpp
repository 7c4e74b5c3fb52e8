/*
 * Changes the resource table of an image, writes the image out and checks the resulting file, both
 * by reading it back and by decoding its headers and tree directly. MustRead and MustWrite carry
 * most tests from bytes to Image and back, while Written looks up fields of the output through the
 * offsets recorded when the source was built. That works because the headers keep their places
 * when sections grow or move. The checksum has a second implementation here, so that the writer is
 * not measured by its own arithmetic. The streaming path is held to the same bytes as Write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pe/image.hpp"
#include "synthetic_image.hpp"

namespace pbo::pe {
namespace {

using testdata::BuildSyntheticImage;
using testdata::GetLe32;
using testdata::SyntheticImage;
using testdata::SyntheticImageOptions;
using Bytes = std::vector<std::uint8_t>;

SyntheticImage Sample(bool is64, bool relocations = true) {
  SyntheticImageOptions o;
  o.is64 = is64;
  o.relocations = relocations;
  o.resources = testdata::SampleResources();
  return BuildSyntheticImage(o);
}

// A failed read is recorded and an empty Image returned, because the fatal ASSERT macros cannot be
// used in a function that returns a value. The test then runs on, so the first failure reported is
// the one to look at.
Image MustRead(const Bytes& bytes) {
  std::string error;
  auto image = Image::Read(bytes, error);
  EXPECT_TRUE(image) << error;
  return image ? std::move(*image) : Image{};
}

// Write signals failure by returning no bytes, so emptiness is the whole check and the error text
// is only shown with it.
Bytes MustWrite(const Image& image) {
  std::string error;
  Bytes out = image.Write(error);
  EXPECT_FALSE(out.empty()) << error;
  return out;
}

// The ASSERT on the sizes guards the indexing below, but it leaves only this helper; the calling
// test goes on.
void ExpectSameTable(const ResourceTable& a, const ResourceTable& b) {
  ASSERT_EQ(a.all().size(), b.all().size());
  for (std::size_t i = 0; i < a.all().size(); ++i) {
    const Resource& x = a.all()[i];
    const Resource& y = b.all()[i];
    EXPECT_EQ(x.type, y.type) << i;
    EXPECT_EQ(x.name, y.name) << i;
    // The spelling is compared separately, since lookups treat Extra and EXTRA as the same name
    // and a change of case should not slip through.
    EXPECT_EQ(x.name.name(), y.name.name()) << i;
    EXPECT_EQ(x.language, y.language) << i;
    EXPECT_EQ(x.codePage, y.codePage) << i;
    EXPECT_EQ(x.data, y.data) << i;
  }
}

std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The sum the loader checks, computed another way: every 16-bit word added into 64 bits,
// the carries folded once at the end.
std::uint32_t IndependentChecksum(const Bytes& file, std::size_t field) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    // Skips the two words of the checksum field. The loop moves in steps of two, so field must be
    // even; an odd offset would make it skip the wrong bytes.
    if (i >= field && i < field + 4) continue;
    // The low byte comes first. In a file of odd length the last byte has no partner and counts as
    // a word with a zero high byte.
    sum += file[i] + (i + 1 < file.size() ? std::uint64_t{file[i + 1]} << 8 : 0u);
  }
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  // The length is added after folding and is not folded itself, so the result can exceed 16 bits.
  return static_cast<std::uint32_t>(sum + file.size());
}

// The section table and directories of a written file, read by the test itself.
struct Written {
  // Both members are references, so the output and the source image must outlive this view.
  const Bytes& bytes;
  const SyntheticImage& layout;
  // The header argument is the file offset of a section header. Within it, field 8 is the virtual
  // size, 12 the address, 16 the size in the file and 20 the file offset.
  std::uint32_t Section(std::size_t header, std::size_t field) const {
    return GetLe32(bytes, header + field);
  }
  std::uint32_t Directory(std::size_t index, std::size_t field) const {
    return GetLe32(bytes, layout.directories + 8 * index + field);
  }
  std::uint32_t Optional(std::size_t field) const {
    return GetLe32(bytes, layout.optionalHeader + field);
  }
};

// The first output is not compared with the source bytes, only its table is. Byte equality is
// demanded from the writer's own output onwards: writing twice gives the same file, and so does
// reading that file and writing it again.
TEST(ImageWrite, UnchangedTableReadsBackTheSameAndWritesTheSameBytes) {
  for (const bool is64 : {false, true}) {
    for (const bool relocations : {false, true}) {
      const SyntheticImage source = Sample(is64, relocations);
      const Image image = MustRead(source.bytes);
      const Bytes once = MustWrite(image);
      EXPECT_EQ(MustWrite(image), once);
      const Image again = MustRead(once);
      EXPECT_EQ(again.is64(), is64);
      ExpectSameTable(again.resources(), image.resources());
      EXPECT_EQ(MustWrite(again), once) << "a written file is its own rewrite";
    }
  }
}

TEST(ImageWrite, LaysOutTheSectionAndKeepsTheOtherBytes) {
  for (const bool is64 : {false, true}) {
    const SyntheticImage source = Sample(is64);
    Image image = MustRead(source.bytes);
    // 5000 bytes do not fit in one 0x1000 page, so the resource section outgrows its old address
    // range and the relocation section has to move.
    image.resources().Set(ResourceId::Number(10), ResourceId::Number(102), 0, Bytes(5000, 0xAB));
    const Bytes out = MustWrite(image);
    const Written w{out, source};

    // The resource section stays where it began and the directory covers it exactly.
    EXPECT_EQ(w.Section(source.resourceHeader, 12), source.resourceRva);
    EXPECT_EQ(w.Section(source.resourceHeader, 20), source.resourceRaw);
    const std::uint32_t size = w.Section(source.resourceHeader, 8);
    EXPECT_EQ(w.Directory(2, 0), source.resourceRva);
    EXPECT_EQ(w.Directory(2, 4), size);
    // The size in the file is the virtual size rounded up to the 0x200 file alignment; 5000 bytes,
    // for example, would take 5120.
    EXPECT_EQ(w.Section(source.resourceHeader, 16), (size + 0x1FF) / 0x200 * 0x200);
    // Directory time stamps are zero; every resource's bytes lie inside the section on an
    // 8-byte boundary.
    EXPECT_EQ(GetLe32(out, source.resourceRaw + 4), 0u);
    const Image reread = MustRead(out);
    ExpectSameTable(reread.resources(), image.resources());

    // Headers up to the section table and the code section's bytes are untouched.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 0x40, source.bytes.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 0x200, out.begin() + 0x400, source.bytes.begin() + 0x200));

    // The relocation section moved behind the grown one, its bytes and size unchanged.
    const std::uint32_t relocRva = w.Section(source.relocationHeader, 12);
    const std::uint32_t relocRaw = w.Section(source.relocationHeader, 20);
    // Addresses round up to whole 0x1000 pages, so a section of 5000 bytes would occupy 0x2000
    // before the next one may start.
    EXPECT_EQ(relocRva, (source.resourceRva + size + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_GT(relocRva, source.relocationRva);
    // In the file the relocations follow the padded resource data directly, without the page
    // rounding used for addresses.
    EXPECT_EQ(relocRaw, source.resourceRaw + w.Section(source.resourceHeader, 16));
    EXPECT_EQ(w.Directory(5, 0), relocRva);
    EXPECT_EQ(w.Directory(5, 4), 16u);
    EXPECT_EQ(w.Section(source.relocationHeader, 16), 0x200u);
    EXPECT_TRUE(
        std::equal(out.data() + relocRaw, out.data() + relocRaw + 0x200,
                   source.bytes.begin() + static_cast<std::ptrdiff_t>(source.relocationRaw)));
    // Nothing after the last section; the image size and initialized data follow.
    EXPECT_EQ(out.size(), relocRaw + 0x200u);
    // The image ends one page after the relocation section starts, because its 16 bytes round up
    // to 0x1000. Fields 56 (image size), 8 (initialized data) and 64 (checksum) have the same
    // offsets in both word sizes.
    EXPECT_EQ(w.Optional(56), (relocRva + 16 + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_EQ(w.Optional(8), w.Section(source.resourceHeader, 16) + 0x200u);
    EXPECT_EQ(w.Optional(64), IndependentChecksum(out, source.optionalHeader + 64));
  }
}

TEST(ImageWrite, DataEntriesPointInsideTheSectionOnEightByteBoundaries) {
  const SyntheticImage source = Sample(false);
  const Bytes out = MustWrite(MustRead(source.bytes));
  const Written w{out, source};
  const std::uint32_t size = w.Section(source.resourceHeader, 8);
  // Walk root -> type -> name -> language -> data entry, every entry of every level.
  std::size_t seen = 0;
  const std::size_t root = source.resourceRaw;
  // A directory counts its named entries at offset 12 and its numbered ones at 14. Its header
  // takes 16 bytes and each entry 8, which puts the second word of entry t at 20 + 8 * t.
  const auto entries = [&](std::size_t dir) {
    return std::size_t{Le16(out, dir + 12)} + Le16(out, dir + 14);
  };
  for (std::size_t t = 0; t < entries(root); ++t) {
    // The high bit only marks a subdirectory and is masked off; what remains is an offset from the
    // root, not from the current directory.
    const std::size_t typeDir = root + (GetLe32(out, root + 20 + 8 * t) & 0x7FFFFFFF);
    EXPECT_EQ(GetLe32(out, typeDir + 4), 0u);
    for (std::size_t n = 0; n < entries(typeDir); ++n) {
      const std::size_t nameDir = root + (GetLe32(out, typeDir + 20 + 8 * n) & 0x7FFFFFFF);
      for (std::size_t l = 0; l < entries(nameDir); ++l) {
        // Left unmasked, because at the language level the entry must lead to a data entry, where
        // the high bit is clear.
        const std::size_t data = root + GetLe32(out, nameDir + 20 + 8 * l);
        const std::uint32_t rva = GetLe32(out, data);
        EXPECT_EQ(rva % 8, 0u);
        EXPECT_GE(rva, source.resourceRva);
        // Data entries hold image addresses rather than offsets from the root. The end may equal
        // the end of the section, hence the inclusive comparison.
        EXPECT_LE(rva + GetLe32(out, data + 4), source.resourceRva + size);
        ++seen;
      }
    }
  }
  // Without this count, a tree that had lost entries would pass every check in the loops.
  EXPECT_EQ(seen, testdata::SampleResources().size());
}

TEST(ImageWrite, AddedReplacedAndRemovedResourcesReadBack) {
  for (const bool is64 : {false, true}) {
    // The source bytes are a temporary that is gone after this statement, so the Image has to hold
    // what it needs for the later write.
    Image image = MustRead(Sample(is64).bytes);
    ResourceTable& t = image.resources();
    t.Set(ResourceId::Name("PAYLOAD"), ResourceId::Name("DATA"), 0, Bytes(1234, 0x11));
    // The higher language is set first on purpose: the lookup below names no language and must
    // return 0x407, the lower one, regardless of insertion order. It also finds Extra/z under
    // EXTRA/Z.
    t.Set(ResourceId::Name("Extra"), ResourceId::Name("z"), 0x409, Bytes(3, 0x22));
    t.Set(ResourceId::Name("Extra"), ResourceId::Name("z"), 0x407, Bytes(4, 0x33));
    t.Set(ResourceId::Number(kTypeDialog), ResourceId::Name("MAIN"), 0x409, Bytes(70, 0x44));
    t.Set(ResourceId::Number(kTypeIcon), ResourceId::Number(1), 0x409, Bytes(1, 0x55));
    EXPECT_EQ(t.Remove(ResourceId::Name("PAYLOAD"), ResourceId::Number(7)), 1u);
    EXPECT_EQ(t.RemoveType(ResourceId::Number(kTypeManifest)), 1u);
    const Bytes out = MustWrite(image);
    const Image reread = MustRead(out);
    ExpectSameTable(reread.resources(), t);
    const Resource* z = reread.resources().Find(ResourceId::Name("EXTRA"), ResourceId::Name("Z"));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->language, 0x407);
  }
}

// The section is grown by a write first, so emptying it has to pull the relocations back rather
// than merely leave them where they were.
TEST(ImageWrite, AnEmptyTableShrinksTheSectionAndPullsTheRelocationsIn) {
  const SyntheticImage source = Sample(true);
  Image big = MustRead(source.bytes);
  big.resources().Set(ResourceId::Number(10), ResourceId::Number(1), 0, Bytes(20000, 1));
  Image grown = MustRead(MustWrite(big));
  while (!grown.resources().all().empty()) {
    // Copied rather than referenced, because Remove erases the very element whose type and name it
    // is given.
    const Resource first = grown.resources().all().front();
    grown.resources().Remove(first.type, first.name);
  }
  const Bytes out = MustWrite(grown);
  const Written w{out, source};
  EXPECT_TRUE(MustRead(out).resources().all().empty());
  // Even an empty tree keeps its root directory, so the section still takes one page of addresses
  // and one 0x200 block in the file; the relocations add the other 0x200.
  EXPECT_EQ(w.Section(source.relocationHeader, 12), source.resourceRva + 0x1000);
  EXPECT_EQ(out.size(), source.resourceRaw + 0x400);
}

TEST(ImageWrite, RefusesADirectoryOfMoreThan65535Entries) {
  Image image = MustRead(Sample(false).bytes);
  for (std::uint32_t id = 0; id < 0xFFFF; ++id) {  // 65535 names, the most a directory lists
    image.resources().Set(ResourceId::Number(10),
                          ResourceId::Number(static_cast<std::uint16_t>(id)), 0, {});
  }
  // Named and numbered entries are counted in separate 16-bit fields, so 1 and 65535 would each
  // fit. The limit applies to their sum, 65536, and is enforced when writing, not by Set.
  image.resources().Set(ResourceId::Number(10), ResourceId::Name("ONE_MORE"), 0, {});
  std::string error;
  EXPECT_TRUE(image.Write(error).empty());
  EXPECT_NE(error.find("65535"), std::string::npos) << error;
  // Taking the one extra entry out must make the same image writable again, which shows that
  // exactly 65535 is still allowed.
  image.resources().Remove(ResourceId::Number(10), ResourceId::Name("ONE_MORE"));
  error.clear();
  EXPECT_FALSE(image.Write(error).empty()) << error;
}

// A runner's payload can be most of the memory there is: the writer hands each resource's
// own bytes to the sink (never a copy of them, never the whole file at once) and the
// pieces make the very file Write returns, checksum included; the reader can leave the
// payload's bytes in the file it reads.
TEST(ImageWrite, StreamsEachResourceUncopiedAndReadsItBackInPlace) {
  struct Recorder final : ImageSink {
    bool Append(std::span<const std::uint8_t> piece) override {
      // The address is kept only to be compared later with those of the resources; it is never
      // read through.
      pieces.push_back(piece.data());
      bytes.insert(bytes.end(), piece.begin(), piece.end());
      return true;
    }
    bool Overwrite(std::size_t offset, std::span<const std::uint8_t> piece) override {
      ++overwrites;
      // An overwrite may patch only bytes already appended and never extends the file. The call is
      // counted even when it is refused.
      if (offset + piece.size() > bytes.size()) return false;
      std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
      return true;
    }
    std::vector<const std::uint8_t*> pieces;
    Bytes bytes;
    int overwrites = 0;
  };
  const ResourceId payload = ResourceId::Name("PAYLOAD");
  for (const bool is64 : {false, true}) {
    for (const bool relocations : {false, true}) {
      SCOPED_TRACE(std::to_string(is64) + std::to_string(relocations));
      const SyntheticImage source = Sample(is64, relocations);
      Image image = MustRead(source.bytes);
      // Sizes around the 8-byte alignment of resource data and the writer's zero runs.
      const std::size_t sizes[] = {0, 1, 7, 8, 9, 4097, 70001};
      for (std::size_t i = 0; i < std::size(sizes); ++i) {
        image.resources().Set(payload, ResourceId::Name("PATCH" + std::to_string(i + 1)), 0,
                              Bytes(sizes[i], static_cast<std::uint8_t>(0x30 + i)));
      }
      Recorder sink;
      std::string error;
      ASSERT_TRUE(image.WriteTo(sink, error)) << error;
      // The checksum sits in the header but depends on the whole file, so a streaming writer has
      // to go back for it; one patch is all it gets.
      EXPECT_EQ(sink.overwrites, 1);
      EXPECT_EQ(sink.bytes, MustWrite(image));
      const std::size_t checksumAt = source.optionalHeader + 64;
      EXPECT_EQ(GetLe32(sink.bytes, checksumAt), IndependentChecksum(sink.bytes, checksumAt));
      for (const Resource& resource : image.resources().all()) {
        // An empty resource has no bytes to hand over, so there is no address to look for.
        if (resource.data.empty()) continue;
        EXPECT_NE(std::find(sink.pieces.begin(), sink.pieces.end(), resource.data.data()),
                  sink.pieces.end())
            << resource.name.Describe() << " was copied before the sink had it";
      }

      // Resources of the given type come back as views into sink.bytes, which must stay alive and
      // keep its size while they are used; other types are copied into data as usual.
      const std::optional<ResourceTable> inPlace =
          Image::ReadResources(sink.bytes, &payload, error);
      ASSERT_TRUE(inPlace.has_value()) << error;
      ASSERT_EQ(inPlace->all().size(), image.resources().all().size());
      for (std::size_t i = 0; i < inPlace->all().size(); ++i) {
        const Resource& read = inPlace->all()[i];
        const Resource& written = image.resources().all()[i];
        if (read.type == payload) {
          EXPECT_TRUE(read.data.empty()) << i;
          EXPECT_TRUE(Bytes(read.inFile.begin(), read.inFile.end()) == written.data) << i;
          // An empty view is exempt, since its pointer says nothing about where it came from.
          EXPECT_TRUE(read.inFile.empty() || (read.inFile.data() >= sink.bytes.data() &&
                                              read.inFile.data() + read.inFile.size() <=
                                                  sink.bytes.data() + sink.bytes.size()))
              << i;
        } else {
          EXPECT_TRUE(read.inFile.empty()) << i;
          EXPECT_EQ(read.data, written.data) << i;
        }
      }
    }
  }
}

TEST(ImageChecksum, FoldsCarriesSkipsTheFieldAndAddsTheLength) {
  // 0xFFFF + 0x0001 carries into 0x10000, folded to 1; the field's bytes count as zero; an
  // odd last byte is a word of its own.
  const Bytes bytes = {0xFF, 0xFF, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78, 0x02};
  // The parts are 1 from the folded carry, 2 from the odd last byte and 9 for the length, 12 in
  // all.
  EXPECT_EQ(ImageChecksum(bytes, 4), 1u + 2u + 9u);
  EXPECT_EQ(ImageChecksum(bytes, 4), IndependentChecksum(bytes, 4));
  const SyntheticImage source = Sample(false);
  EXPECT_EQ(ImageChecksum(source.bytes, source.optionalHeader + 64),
            IndependentChecksum(source.bytes, source.optionalHeader + 64));
}

}  // namespace
}  // namespace pbo::pe
