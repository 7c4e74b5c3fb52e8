/*
 * Reads PE images built in memory and checks that Image::Read either returns their resource tree
 * unchanged or refuses them with a fitting message. BuildSyntheticImage returns the file bytes
 * together with the offsets of the fields inside them, so a test can spoil one field without
 * parsing anything. The refusals are data: Refusals lists rows of build options, a damage function
 * and a piece of the expected message, and a single test builds, damages and reads each row. That
 * test and the round trip over the sample resources run for the 32-bit and the 64-bit layout
 * alike.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pe/image.hpp"
#include "synthetic_image.hpp"

namespace pbo::pe {
namespace {

using testdata::BuildSyntheticImage;
using testdata::GetLe32;
using testdata::PutLe16;
using testdata::PutLe32;
using testdata::SyntheticImage;
using testdata::SyntheticImageOptions;

// Starts from the sample resources, so a test changes only the option it is about. Callers that
// need another tree edit the returned resources before building.
SyntheticImageOptions Options(bool is64, bool relocations = true) {
  SyntheticImageOptions o;
  o.is64 = is64;
  o.relocations = relocations;
  o.resources = testdata::SampleResources();
  return o;
}

// The table is compared with SampleResources index by index, so that list must itself stand in
// table order; a sample added in the wrong place fails here although the reader is right.
TEST(ImageRead, ReadsTheTreeOfBothWordSizesWithAndWithoutRelocations) {
  for (const bool is64 : {false, true}) {
    for (const bool relocations : {false, true}) {
      const SyntheticImage image = BuildSyntheticImage(Options(is64, relocations));
      std::string error;
      const auto read = Image::Read(image.bytes, error);
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(read->is64(), is64);
      const auto expected = testdata::SampleResources();
      ASSERT_EQ(read->resources().all().size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const Resource& r = read->resources().all()[i];
        EXPECT_EQ(r.type, expected[i].type) << i;
        EXPECT_EQ(r.name, expected[i].name) << i;
        // Whether the id is a number or a name is checked on its own, because the two are stored
        // differently in a directory entry.
        EXPECT_EQ(r.name.isNumber(), expected[i].name.isNumber()) << i;
        EXPECT_EQ(r.language, expected[i].language) << i;
        EXPECT_EQ(r.codePage, expected[i].codePage) << i;
        EXPECT_EQ(r.data, expected[i].data) << i;
      }
    }
  }
}

// Named types come before numbered ones in table order. With the first and last samples swapped,
// the file lists a numbered type first, and the reader still has to put PAYLOAD at the front and
// the manifest at the back.
TEST(ImageRead, ATreeListedOutOfOrderIsReadIntoTableOrder) {
  SyntheticImageOptions o = Options(false);
  std::swap(o.resources[0], o.resources.back());  // a numbered type listed first
  std::string error;
  const auto read = Image::Read(BuildSyntheticImage(o).bytes, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->resources().all().front().type, ResourceId::Name("PAYLOAD"));
  EXPECT_EQ(read->resources().all().back().type, ResourceId::Number(kTypeManifest));
}

// One way an image is refused. A null damage means the options alone already build the refused
// image; otherwise damage patches the built bytes in place. The message is only a part of the full
// error text, so it must be distinctive enough to tell this refusal from the others.
struct Refusal {
  const char* what;
  SyntheticImageOptions options;
  std::function<void(SyntheticImage&)> damage;
  const char* message;
};

// Takes the word size because the options carry it and because one patched field, the count of
// data directories, lies at a different offset in the 64-bit optional header.
std::vector<Refusal> Refusals(bool is64) {
  const auto opt = [&](bool relocations = true) { return Options(is64, relocations); };
  // With relocations present as well, the extra section makes two behind the resources. The next
  // set leaves the relocations out, so the extra section stands there alone and draws a different
  // message.
  SyntheticImageOptions after = opt();
  after.sectionAfter = true;
  SyntheticImageOptions afterResources = opt(false);
  afterResources.sectionAfter = true;
  // Three resources are kept and the first is given 3000 bytes, large enough that counting its
  // block three times exceeds the whole file.
  SyntheticImageOptions shared = opt();
  shared.resources.resize(3);
  shared.resources[0].data.assign(3000, 1);
  SyntheticImageOptions empty = opt();
  empty.resources.clear();
  // A data directory entry is 8 bytes, address first and size second, so directory 2 (resources)
  // starts 16 bytes into the array and directory 5 (relocations) 40 bytes.
  const auto dir = [](SyntheticImage& i, std::size_t d, std::uint32_t rva, std::uint32_t size) {
    PutLe32(i.bytes, i.directories + 8 * d, rva);
    PutLe32(i.bytes, i.directories + 8 * d + 4, size);
  };
  // The directory count sits at 92 in the 32-bit optional header and at 108 in the 64-bit one,
  // where four stack and heap sizes each grow by 4 bytes. In a resource entry the high bit of the
  // first word marks a name and that of the second a subdirectory. So 0x80000000 in the second
  // word means the directory at offset 0, the root itself, while 0x10 with the bit clear claims a
  // data entry.
  return {
      {"no MZ", opt(), [](SyntheticImage& i) { i.bytes[1] = 'X'; }, "no MZ header"},
      {"too short", opt(), [](SyntheticImage& i) { i.bytes.resize(40); }, "no MZ header"},
      {"PE offset beyond the file", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, 0x3C, 0xFFFFFFF0u); }, "no PE signature"},
      {"no PE signature", opt(), [](SyntheticImage& i) { i.bytes[i.peOffset + 1] = 'X'; },
       "no PE signature"},
      {"unknown optional header", opt(),
       [](SyntheticImage& i) { PutLe16(i.bytes, i.optionalHeader, 0x107); },
       "unknown optional header"},
      {"optional header beyond the file", opt(),
       [](SyntheticImage& i) { PutLe16(i.bytes, i.peOffset + 20, 0xFFFF); },
       "optional header outside the file"},
      {"too many data directories", opt(),
       [is64](SyntheticImage& i) { PutLe32(i.bytes, i.optionalHeader + (is64 ? 108 : 92), 17); },
       "data directories do not fit"},
      {"certificate table", opt(), [&](SyntheticImage& i) { dir(i, 4, 0x600, 0x100); },
       "signed: sign the result afterwards instead"},
      {"file alignment not a power of two", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.optionalHeader + 36, 0x300); },
       "alignment out of range"},
      {"no sections", opt(), [](SyntheticImage& i) { PutLe16(i.bytes, i.peOffset + 6, 0); },
       "section table out of range"},
      {"section raw data beyond the file", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.resourceHeader + 16, 0x100000); },
       "raw data outside the file"},
      {"sections overlap", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.resourceHeader + 12, 0x1100); },
       "out of address order"},
      {"section data over the headers", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.sectionTable + 20, 0x100); },
       "overlaps the headers"},
      {"symbol table", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.peOffset + 4 + 8, 0x400); }, "symbol table"},
      {"overlay", opt(), [](SyntheticImage& i) { i.bytes.push_back(0); },
       "data after the last section"},
      {"no resource directory", opt(), [&](SyntheticImage& i) { dir(i, 2, 0, 0); },
       "no resource section"},
      {"resources inside another section", opt(),
       [&](SyntheticImage& i) { dir(i, 2, i.textRva + 0x10, 0x20); },
       "share their section with other data"},
      {"resource directory outside every section", opt(),
       [&](SyntheticImage& i) { dir(i, 2, 0x900000, 0x20); }, "outside every section"},
      {"two sections after the resources", after, nullptr, "sections after the resource section"},
      {"a section other than relocations after the resources", afterResources, nullptr,
       "other than the relocation section"},
      {"relocation directory not in the section after the resources", opt(),
       [&](SyntheticImage& i) { dir(i, 5, 0, 0); }, "other than the relocation section"},
      {"import directory in the resource section", opt(),
       [&](SyntheticImage& i) { dir(i, 1, i.resourceRva + 0x20, 0x28); },
       "data directory 1 points into the resource section"},
      {"debug directory in the relocation section", opt(),
       [&](SyntheticImage& i) { dir(i, 6, i.relocationRva, 0x1C); },
       "data directory 6 points into the relocation section"},
      {"debug data in the resource section's file bytes", opt(),
       [&](SyntheticImage& i) {
         // A debug directory of one entry in the code section, its data said to be at a
         // file offset inside the resource section.
         const std::size_t entry = 0x200 + 0x100;
         // The code section's file bytes start at 0x200, so address textRva + 0x100 and file
         // offset 0x300 are the same place; the two must be changed together. 28 bytes is the size
         // of one debug entry.
         dir(i, 6, i.textRva + 0x100, 28);
         PutLe32(i.bytes, entry + 16, 0x10);
         // Field 24 of a debug entry is a file offset, not an address, so checking addresses alone
         // would miss data that lies in the resource section's bytes.
         PutLe32(i.bytes, entry + 24, static_cast<std::uint32_t>(i.resourceRaw + 0x20));
       },
       "debug data outside the sections that keep their place"},
      {"debug data at an address past every section", opt(),
       [&](SyntheticImage& i) {
         const std::size_t entry = 0x200 + 0x100;
         dir(i, 6, i.textRva + 0x100, 28);
         PutLe32(i.bytes, entry + 16, 0x10);
         // Field 20 is the address of the same debug data, the counterpart of the file offset
         // patched in the row above.
         PutLe32(i.bytes, entry + 20, 0x90000);
       },
       "debug data outside the sections that keep their place"},
      {"import directory past every section", opt(),
       [&](SyntheticImage& i) { dir(i, 1, 0x90000, 0x28); },
       "data directory 1 points outside the sections that keep their place"},
      {"entry point past every section", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.optionalHeader + 16, 0x90000); },
       "entry point lies outside"},
      {"relocation patching an address past every section", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.relocationRaw, 0x90000); },
       "base relocation patches an address outside the sections"},
      {"entry point in the resource section", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.optionalHeader + 16, i.resourceRva + 4); },
       "entry point"},
      {"relocation patching the resource section", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.relocationRaw, i.resourceRva); },
       "base relocation patches the resource section"},
      {"malformed relocation block", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.relocationRaw + 4, 4); },
       "malformed relocation block"},
      {"data entry beyond its section", opt(),
       [](SyntheticImage& i) {
         // Only the length grows, by 0x1000; the start stays valid. The reader therefore has to
         // check where the data ends and not just where it begins.
         PutLe32(i.bytes, i.dataEntries[5] + 4, GetLe32(i.bytes, i.dataEntries[5] + 4) + 0x1000);
       },
       "data outside the sections' raw data"},
      {"data entry at an address no section has", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.dataEntries[0], 0x7FFFFFF0); },
       "resource PAYLOAD/MANIFEST/0: data outside"},
      {"data entry outside the resource section", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.languageEntries[0] + 4, 0x7FFFFFF0); },
       "data entry outside the resource section"},
      {"a directory that lists itself", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.typeEntries[0] + 4, 0x80000000u); },
       "reaches a directory twice"},
      {"two types sharing a directory", opt(),
       [](SyntheticImage& i) {
         // No loop arises here: two parents share one child. It is refused with the same message
         // as a real cycle, since a directory may be reached only once.
         PutLe32(i.bytes, i.typeEntries[1] + 4, GetLe32(i.bytes, i.typeEntries[0] + 4));
       },
       "reaches a directory twice"},
      {"a type over a data entry", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.typeEntries[0] + 4, 0x10); },
       "shallower than type, name and language"},
      {"a language over a directory", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.languageEntries[0] + 4, 0x80000000u); },
       "deeper than type, name and language"},
      {"a named language", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.languageEntries[0], 0x80000000u); },
       "names a language"},
      {"an absurd entry count", opt(),
       [](SyntheticImage& i) { PutLe16(i.bytes, i.resourceRaw + 14, 0xFFFF); },
       "more entries than the resource section holds"},
      {"a name beyond the section", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.typeEntries[0], 0x80000000u | 0xFFF0u); },
       "resource name outside the resource section"},
      {"a resource listed twice", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.languageEntries[3], 0x407); }, "listed twice"},
      {"one block of data counted over and over", shared,
       [](SyntheticImage& i) {
         // Entries 1 and 2 are pointed at the block of entry 0 with its full length. Each entry is
         // valid by itself, but together they claim 3 * 3000 = 9000 bytes, so only a running total
         // can catch it. The bound of 3 matches the resize in Refusals.
         for (std::size_t l = 1; l < 3; ++l) {
           PutLe32(i.bytes, i.dataEntries[l], GetLe32(i.bytes, i.dataEntries[0]));
           PutLe32(i.bytes, i.dataEntries[l] + 4, 3000);
         }
       },
       "more bytes than the file"},
      {"an id above 16 bits", opt(),
       [](SyntheticImage& i) { PutLe32(i.bytes, i.languageEntries[0], 0x10000); },
       "id out of range"},
  };
}

// Matching the message as well as the failure matters: a row could otherwise pass because some
// earlier check refused the image for an unrelated reason.
TEST(ImageRead, RefusesEachDamageWithItsOwnMessage) {
  for (const bool is64 : {false, true}) {
    for (const Refusal& row : Refusals(is64)) {
      SyntheticImage image = BuildSyntheticImage(row.options);
      // The undamaged image of every row is accepted, so the damage alone is refused.
      std::string error;
      // Rows without a damage function skip this check, because their image is meant to be refused
      // as built.
      ASSERT_TRUE(row.damage == nullptr || Image::Read(image.bytes, error))
          << row.what << ": " << error;
      if (row.damage) row.damage(image);
      // Cleared so that the text searched below can only come from the read that follows.
      error.clear();
      EXPECT_FALSE(Image::Read(image.bytes, error)) << row.what;
      EXPECT_NE(error.find(row.message), std::string::npos)
          << row.what << (is64 ? " (64-bit)" : " (32-bit)") << ": got \"" << error << "\"";
      // An error has to stay on one line, even where it includes the path of a resource.
      EXPECT_EQ(error.find('\n'), std::string::npos) << row.what;
    }
  }
}

// An empty tree still has its section and root directory, which sets it apart from the refused row
// whose resource directory entry is zeroed.
TEST(ImageRead, AcceptsAnEmptyTreeAndAnImageWithoutRelocations) {
  SyntheticImageOptions o = Options(true, false);
  o.resources.clear();
  std::string error;
  const auto read = Image::Read(BuildSyntheticImage(o).bytes, error);
  ASSERT_TRUE(read) << error;
  EXPECT_TRUE(read->resources().all().empty());
}

}  // namespace
}  // namespace pbo::pe
