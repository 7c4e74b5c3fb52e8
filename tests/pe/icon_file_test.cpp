/*
 * Checks reading icon files into pictures and putting those pictures into a resource table as an
 * icon group. Small made-up pictures go through WriteIconFile and back through ReadIconFile, and
 * damaged copies must be refused with a message. ReplaceIconGroup is then run on empty and filled
 * tables, where the tests follow which picture ids are freed, kept or reused. At the end the
 * resource compiler, where there is one, turns the same icon file into resources, and both results
 * are compared.
 */
#include "pe/icon_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pe/byte_reader.hpp"
#include "res_file.hpp"
#include "windres.hpp"

namespace pbo::pe {
namespace {

using testing::Bytes;

// The primary language is in the low 10 bits and the sublanguage above them: 9 and 1 give 0x409,
// the same as LANGUAGE 9, 1 in the script compiled further down.
constexpr std::uint16_t kEnglish = 0x409;
constexpr std::uint16_t kGerman = 0x407;

// A picture as a bitmap: its info header (the height counts the mask too) and some rows.
Bytes DibPicture(std::int32_t size, std::uint16_t bits, std::uint8_t fill) {
  Bytes out;
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(size));
  // A 16 by 16 picture therefore says 32 here, so a height taken straight from this header would
  // be twice the one in the directory.
  PutU32(out, static_cast<std::uint32_t>(size * 2));
  PutU16(out, 1);
  PutU16(out, bits);
  out.resize(40, 0);
  // Always 64 bytes, although 32 by 32 pixels at 32 bits would take 4096: the tests that read
  // these pictures back depend on the reader not measuring the rows.
  out.insert(out.end(), 64, fill);
  return out;
}

// A picture as a PNG stream: the signature and an IHDR chunk (RGBA, 8 bits a sample).
Bytes PngPicture(std::uint8_t fill) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Width and height are big-endian, 0x100 = 256 each, followed by 8 bits a sample and colour type
  // 6. Four samples of 8 bits make the 32 bits a pixel expected when the directory gives no depth.
  const Bytes header = {0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0};
  PutBytes(out, header);
  out.insert(out.end(), 20, fill);
  return out;
}

// One picture of each kind the reader has to tell apart, with different fill bytes so that a
// mix-up shows. The directory has a single byte for each side, so 256 is stored as 0.
std::vector<IconImage> ThreePictures() {
  return {
      {16, 16, 16, 1, 4, DibPicture(16, 4, 0xA1)},
      {32, 32, 0, 1, 32, DibPicture(32, 32, 0xB2)},
      {0, 0, 0, 1, 32, PngPicture(0xC3)},  // 256 by 256
  };
}

// The group resource the format defines for `images` under `ids`.
Bytes ExpectedGroup(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids) {
  // A 6-byte header and 14 bytes for each picture, 48 for three. Entries in an icon file are 16
  // bytes, because they end in a 4-byte offset where the group has a 2-byte resource id. `ids`
  // needs at least as many elements as `images`.
  Bytes out;
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    PutU8(out, images[i].width);
    PutU8(out, images[i].height);
    PutU8(out, images[i].colorCount);
    PutU8(out, 0);
    PutU16(out, images[i].planes);
    PutU16(out, images[i].bitCount);
    PutU32(out, static_cast<std::uint32_t>(images[i].data.size()));
    PutU16(out, ids[i]);
  }
  return out;
}

void ExpectSameImages(const std::vector<IconImage>& actual,
                      const std::vector<IconImage>& expected) {
  // Ends this helper before a shorter list is indexed out of range; the calling test itself goes
  // on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    EXPECT_EQ(actual[i].width, expected[i].width);
    EXPECT_EQ(actual[i].height, expected[i].height);
    EXPECT_EQ(actual[i].colorCount, expected[i].colorCount);
    EXPECT_EQ(actual[i].planes, expected[i].planes);
    EXPECT_EQ(actual[i].bitCount, expected[i].bitCount);
    EXPECT_EQ(actual[i].data, expected[i].data);
  }
}

// On failure the test is marked as failed and an empty list comes back, so callers check the size
// before they index the result.
std::vector<IconImage> ReadOrFail(std::span<const std::uint8_t> file) {
  std::string error;
  auto images = ReadIconFile(file, error);
  EXPECT_TRUE(images.has_value()) << error;
  return images ? *images : std::vector<IconImage>{};
}

TEST(IconFile, ReadsTheRunnersIcon) {
  const auto file = testing::ReadFileBytes(testing::ProjectResource("patch.ico"));
  ASSERT_TRUE(file);
  const auto images = ReadOrFail(*file);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 32);
  EXPECT_EQ(images[0].height, 32);
  EXPECT_EQ(images[0].planes, 1);
  EXPECT_EQ(images[0].bitCount, 32);
  // With a single directory entry the picture starts at 6 + 16 = 22 and runs to the end of the
  // file.
  EXPECT_EQ(images[0].data, Bytes(file->begin() + 6 + 16, file->end()));
}

TEST(IconFile, ReadsEveryPictureOfAFile) {
  ExpectSameImages(ReadOrFail(WriteIconFile(ThreePictures())), ThreePictures());
}

// The directory may leave planes and bit count at zero. The reader must then find 1 plane and 4 or
// 32 bits in the bitmap headers, and 32 bits in the PNG header, so the result equals the pictures
// before the fields were cleared.
TEST(IconFile, TakesMissingDepthsFromThePictures) {
  std::vector<IconImage> images = ThreePictures();
  for (IconImage& image : images) {
    image.planes = 0;
    image.bitCount = 0;
  }
  const auto read = ReadOrFail(WriteIconFile(images));
  ExpectSameImages(read, ThreePictures());
}

TEST(IconFile, RefusesEveryTruncation) {
  const Bytes file = WriteIconFile(ThreePictures());
  for (std::size_t size = 0; size < file.size(); ++size) {
    std::string error;
    EXPECT_FALSE(ReadIconFile(std::span(file).first(size), error).has_value()) << size;
  }
}

TEST(IconFile, RefusesMalformedFiles) {
  // Overwrites `width` bytes of a good three-picture file, lowest byte first, so each case differs
  // from an accepted file in one field.
  const auto with = [](std::size_t offset, std::uint32_t value, std::size_t width) {
    Bytes file = WriteIconFile(ThreePictures());
    for (std::size_t i = 0; i < width; ++i) {
      file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return file;
  };
  // Offsets in the second directory entry: its size and its offset.
  constexpr std::size_t kSize = 6 + 16 + 8;
  constexpr std::size_t kOffset = 6 + 16 + 12;
  // One picture over the limit, each of them good by itself, so only the count can be the reason
  // for the refusal.
  std::vector<IconImage> many(kMostIconImages + 1, ThreePictures()[0]);
  std::vector<IconImage> neither = ThreePictures();
  neither[1].data[0] = 41;  // not a bitmap header size, not a PNG signature
  // Every entry pointing at the one picture the file holds: a file of 300 KB that would be
  // copied into 64 pictures, more than kMostIconBytes in all.
  const auto shared = [] {
    Bytes picture = DibPicture(32, 32, 0xD4);
    // 300 KB is 307200 bytes; listed 64 times that comes to 19660800 bytes, though the file holds
    // them once. Each entry is valid alone, so the reader has to add up the sizes to notice.
    picture.resize(300u << 10, 0xD4);
    Bytes file;
    PutU16(file, 0);
    PutU16(file, 1);
    PutU16(file, static_cast<std::uint16_t>(kMostIconImages));
    // Directly after the directory: 6 + 16 * 64 = 1030.
    const std::size_t offset = 6 + 16 * kMostIconImages;
    for (std::size_t i = 0; i < kMostIconImages; ++i) {
      PutU8(file, 32);
      PutU8(file, 32);
      PutU16(file, 0);
      PutU16(file, 1);
      PutU16(file, 32);
      PutU32(file, static_cast<std::uint32_t>(picture.size()));
      PutU32(file, static_cast<std::uint32_t>(offset));
    }
    PutBytes(file, picture);
    return file;
  }();
  // A count of 40 needs a directory of 6 + 40 * 16 = 646 bytes, while the three pictures and their
  // real directory come to 311. The offset 0xFFFFFF00 lies close to the top of the 32-bit range,
  // where adding a large size could wrap around.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"reserved word set", with(0, 1, 2)},
      {"a cursor file", with(2, 2, 2)},
      {"no pictures", with(4, 0, 2)},
      {"more pictures than the directory holds", with(4, 40, 2)},
      {"too many pictures", WriteIconFile(many)},
      {"picture inside the directory", with(kOffset, 6, 4)},
      // The second entry made to start like a bitmap header (a width of 40, then zeros)
      // and pointing at itself.
      {"picture on its own directory entry",
       [&] {
         Bytes file = with(kOffset, 6 + 16, 4);
         // Width, height, colour count and the reserved byte now read together as the 32-bit
         // number 40, a bitmap header size. The picture's first bytes thus look right, and its
         // position inside the directory has to be what gets it refused.
         file[6 + 16] = 40;
         file[6 + 16 + 1] = file[6 + 16 + 2] = file[6 + 16 + 3] = 0;
         return file;
       }()},
      {"picture past the end", with(kOffset, 0xFFFFFF00, 4)},
      {"picture running past the end", with(kSize, 0x10000, 4)},
      {"empty picture", with(kSize, 0, 4)},
      {"neither bitmap nor PNG", WriteIconFile(neither)},
      {"pictures sharing their bytes, too many in all", shared},
  };
  for (const auto& [name, file] : cases) {
    std::string error;
    EXPECT_FALSE(ReadIconFile(file, error).has_value()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

// The group is a directory resource, and each picture it lists is a resource of its own, found by
// its number.
const ResourceId kGroups = ResourceId::Number(kTypeGroupIcon);
const ResourceId kIcons = ResourceId::Number(kTypeIcon);

std::vector<std::uint16_t> Ids(std::initializer_list<std::uint16_t> ids) {
  return ids;
}

TEST(IconGroup, NewGroupTakesTheFirstIds) {
  ResourceTable table;
  const auto images = ThreePictures();
  ASSERT_TRUE(ReplaceIconGroup(table, ResourceId::Name("MAINICON"), kEnglish, images));
  // Three pictures and the group that lists them.
  ASSERT_EQ(table.all().size(), 4u);
  for (std::uint16_t id = 1; id <= 3; ++id) {
    const Resource* icon = table.Find(kIcons, ResourceId::Number(id));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->language, kEnglish);
    EXPECT_EQ(icon->data, images[id - 1u].data);
  }
  const Resource* group = table.Find(kGroups, ResourceId::Name("MAINICON"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->language, kEnglish);
  EXPECT_EQ(group->data, ExpectedGroup(images, Ids({1, 2, 3})));
}

// A table as a runner may carry it: the group in two languages, another group sharing a
// picture with it, a picture no group lists, a picture with a name.
ResourceTable SharedTable() {
  ResourceTable table;
  const auto pictures = ThreePictures();
  std::vector<IconImage> one = {pictures[0]};
  std::vector<IconImage> two = {pictures[0], pictures[1]};
  table.Set(kGroups, ResourceId::Name("MAINICON"), kEnglish, ExpectedGroup(two, Ids({1, 2})));
  table.Set(kGroups, ResourceId::Name("MAINICON"), kGerman, ExpectedGroup(two, Ids({1, 3})));
  table.Set(kGroups, ResourceId::Number(105), kEnglish, ExpectedGroup(one, Ids({2})));
  // Each picture's data is its own id four times, so an untouched one can be told from a
  // replacement. Id 4 is left out, which gives the table a gap in its numbering.
  for (const std::uint16_t id : Ids({1, 2, 3, 5})) {
    table.Set(kIcons, ResourceId::Number(id), kEnglish, Bytes(4, static_cast<std::uint8_t>(id)));
  }
  table.Set(kIcons, ResourceId::Name("NAMED"), kEnglish, Bytes(4, 0x77));
  return table;
}

TEST(IconGroup, ReplacesEveryLanguageAndKeepsSharedPictures) {
  ResourceTable table = SharedTable();
  const auto images = ThreePictures();
  const std::vector<IconImage> replacement = {images[2], images[1]};
  // The name is given in lower case on purpose: it must find MAINICON, and the stored spelling
  // must survive. English is passed, yet the German group has to go as well.
  ASSERT_TRUE(ReplaceIconGroup(table, ResourceId::Name("mainicon"), kEnglish, replacement));

  // 1 and 3 were listed only by the replaced group: gone, and free again. 2 is still
  // listed by group 105, 5 by no group at all: both stay, untouched.
  const auto groups = table.OfType(kGroups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->name, ResourceId::Name("MAINICON"));
  EXPECT_EQ(groups[0]->language, kEnglish);
  // The new pictures take the lowest free ids in order: 1, then 3, because 2 is still in use.
  EXPECT_EQ(groups[0]->data, ExpectedGroup(replacement, Ids({1, 3})));
  EXPECT_EQ(groups[1]->name, ResourceId::Number(105));
  EXPECT_EQ(groups[1]->data, ExpectedGroup({images[0]}, Ids({2})));

  const auto icons = table.OfType(kIcons);
  // The four numbered pictures plus NAMED, which comes first because names are ordered before
  // numbers.
  ASSERT_EQ(icons.size(), 5u);
  EXPECT_EQ(icons[0]->name, ResourceId::Name("NAMED"));
  EXPECT_EQ(icons[1]->name, ResourceId::Number(1));
  EXPECT_EQ(icons[1]->data, images[2].data);
  EXPECT_EQ(icons[2]->name, ResourceId::Number(2));
  EXPECT_EQ(icons[2]->data, Bytes(4, 2));
  EXPECT_EQ(icons[3]->name, ResourceId::Number(3));
  EXPECT_EQ(icons[3]->data, images[1].data);
  EXPECT_EQ(icons[4]->name, ResourceId::Number(5));
  EXPECT_EQ(icons[4]->data, Bytes(4, 5));
}

// Compares position by position, so two tables with the same resources in another order count as
// different.
bool SameTables(const ResourceTable& a, const ResourceTable& b) {
  if (a.all().size() != b.all().size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.all().size(); ++i) {
    const Resource& x = a.all()[i];
    const Resource& y = b.all()[i];
    if (x.type != y.type || x.name != y.name || x.language != y.language || x.data != y.data) {
      return false;
    }
  }
  return true;
}

TEST(IconGroup, SameTableAndPicturesGiveTheSameTable) {
  ResourceTable first = SharedTable();
  ResourceTable second = SharedTable();
  // Group 105 listed only picture 2, which MAINICON still uses, so no id is freed. With 1, 2, 3
  // and 5 taken, the lowest free ids are 4, 6 and 7; a second replacement frees exactly these and
  // takes them again.
  ASSERT_TRUE(ReplaceIconGroup(first, ResourceId::Number(105), kGerman, ThreePictures()));
  ASSERT_TRUE(ReplaceIconGroup(second, ResourceId::Number(105), kGerman, ThreePictures()));
  EXPECT_TRUE(SameTables(first, second));
  // Replaced again with the same pictures, the group lists the same ids.
  ASSERT_TRUE(ReplaceIconGroup(second, ResourceId::Number(105), kGerman, ThreePictures()));
  EXPECT_TRUE(SameTables(first, second));
}

// An empty list and one picture over the limit are both refused. The comparison with a fresh table
// shows that the refusal comes before anything is removed or added.
TEST(IconGroup, RefusesWhatAGroupCannotHoldAndLeavesTheTable) {
  const std::vector<IconImage> tooMany(kMostIconImages + 1, ThreePictures()[0]);
  const std::vector<std::vector<IconImage>> cases = {{}, tooMany};
  for (const auto& images : cases) {
    ResourceTable table = SharedTable();
    EXPECT_FALSE(ReplaceIconGroup(table, ResourceId::Name("MAINICON"), kEnglish, images));
    EXPECT_TRUE(SameTables(table, SharedTable()));
  }
}

// The resource compiler's own icon resources for the same file: the same pictures and the
// same group entries, ids aside (it numbers from 1 too, so here even those agree).
void ExpectLikeTheResourceCompiler(const Bytes& ico) {
  // A skip or a failed ASSERT returns only from this function, not from the test, so callers
  // should have nothing after this call that depends on it.
  testing::Windres windres;
  if (!windres.available()) {
    GTEST_SKIP() << "no resource compiler";
  }
  const auto res = windres.Compile("LANGUAGE 9, 1\nMAINICON ICON \"x.ico\"\n", {{"x.ico", ico}});
  ASSERT_TRUE(res);
  const auto theirs = testing::ReadResFile(*res);
  ASSERT_TRUE(theirs);

  ResourceTable table;
  ASSERT_TRUE(ReplaceIconGroup(table, ResourceId::Name("MAINICON"), kEnglish, ReadOrFail(ico)));
  const auto theirGroups = testing::OfType(*theirs, kTypeGroupIcon);
  const auto theirIcons = testing::OfType(*theirs, kTypeIcon);
  const auto ourGroups = table.OfType(kGroups);
  const auto ourIcons = table.OfType(kIcons);
  ASSERT_EQ(theirGroups.size(), 1u);
  ASSERT_EQ(ourGroups.size(), 1u);
  ASSERT_EQ(theirIcons.size(), ourIcons.size());
  EXPECT_EQ(theirGroups[0].name, ourGroups[0]->name);
  EXPECT_EQ(theirGroups[0].language, ourGroups[0]->language);
  const auto withoutIds = [](Bytes group) {
    // The first id is at 6 + 12 = 18, after the header and the first 12 bytes of the entry, and
    // the next ones follow every 14 bytes: 32, 46 and so on. The group is a copy, so the resources
    // themselves keep their ids.
    for (std::size_t at = 6 + 12; at + 2 <= group.size(); at += 14) {
      group[at] = group[at + 1] = 0;
    }
    return group;
  };
  EXPECT_EQ(withoutIds(theirGroups[0].data), withoutIds(ourGroups[0]->data));
  // Pairs the pictures by position, which works because both sides number them from 1 in the order
  // of the file.
  for (std::size_t i = 0; i < ourIcons.size(); ++i) {
    EXPECT_EQ(theirIcons[i].data, ourIcons[i]->data) << i;
  }

  // Our resources in a .res file: the compiler reads them and writes the same back.
  std::vector<Resource> ours(table.all().begin(), table.all().end());
  const auto rewritten = windres.Rewrite(testing::WriteResFile(ours));
  ASSERT_TRUE(rewritten);
  const auto back = testing::ReadResFile(*rewritten);
  ASSERT_TRUE(back);
  // Checked first because the loop indexes both lists together; it also expects the compiler to
  // keep the order of the resources.
  ASSERT_EQ(back->size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ((*back)[i].type, ours[i].type) << i;
    EXPECT_EQ((*back)[i].name, ours[i].name) << i;
    EXPECT_EQ((*back)[i].language, ours[i].language) << i;
    EXPECT_EQ((*back)[i].data, ours[i].data) << i;
  }
}

TEST(IconGroup, MatchesTheResourceCompilerForTheRunnersIcon) {
  const auto file = testing::ReadFileBytes(testing::ProjectResource("patch.ico"));
  ASSERT_TRUE(file);
  ExpectLikeTheResourceCompiler(*file);
}

// Covers what the runner's single icon does not: several group entries, a 4-bit picture with a
// colour count, and a PNG picture whose sides are stored as 0.
TEST(IconGroup, MatchesTheResourceCompilerForSeveralPictures) {
  ExpectLikeTheResourceCompiler(WriteIconFile(ThreePictures()));
}

}  // namespace
}  // namespace pbo::pe
