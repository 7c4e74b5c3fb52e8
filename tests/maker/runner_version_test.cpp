// The version details a made runner carries, read back block by block by a reader of the
// test's own that checks every length and every 32-bit boundary the format asks for.

#include "maker/runner_version.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "maker/text_1252.hpp"
#include "pe/version_info.hpp"

namespace pbo::maker {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads little-endian: the bytes 34 12 give 0x1234. `at` throws past the end, so a length that
// lies ends the test instead of reading foreign memory.
std::uint16_t U16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
// The low half comes first: 09 04 B0 04 gives 0x04B00409.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
// Rounds up to the next multiple of 4, so 5 gives 8 and 8 stays 8.
std::size_t Aligned(std::size_t at) {
  return (at + 3) / 4 * 4;
}

// One block as read: its key, its value's bytes, its type and its children.
struct Block {
  std::u16string key;
  // 1 for a text, 0 for binary data; it decides the unit `valueLength` is counted in.
  std::uint16_t type = 0;
  std::uint16_t valueLength = 0;  // as recorded
  Bytes value;
  std::vector<Block> children;

  // The first child with exactly this key, or null. The pointer goes into `children`, so it is
  // good as long as this block lives unchanged.
  const Block* Child(std::u16string_view name) const {
    for (const Block& child : children) {
      if (child.key == name) return &child;
    }
    return nullptr;
  }
};

// Reads the block at `at`, which ends at `end` (its parent's end). Every fault is a test
// failure. A text value's length counts 16-bit units, a binary one's bytes.
Block ReadBlock(const Bytes& b, std::size_t at, std::size_t end) {
  Block block;
  EXPECT_EQ(at % 4, 0u) << "a block off a 32-bit boundary at " << at;
  const std::size_t length = U16(b, at);
  block.valueLength = U16(b, at + 2);
  block.type = U16(b, at + 4);
  EXPECT_LE(at + length, end) << "a block past its parent at " << at;
  EXPECT_GE(length, 6u);
  std::size_t p = at + 6;
  // The key follows the three 16-bit fields directly and ends at its NUL, as no length is recorded
  // for it.
  while (U16(b, p) != 0) {
    block.key.push_back(static_cast<char16_t>(U16(b, p)));
    p += 2;
  }
  // Steps over the NUL and the padding after it: "Translation" has 11 characters, so its key ends
  // at byte 30 and the value begins at 32.
  p = Aligned(p + 2);
  // "1.04" with its NUL is recorded as 5 and takes 10 bytes.
  const std::size_t valueBytes = block.type == 1 ? block.valueLength * 2u : block.valueLength;
  for (std::size_t i = p; i < Aligned(p) && i < b.size(); ++i) EXPECT_EQ(b.at(i), 0);
  block.value.assign(b.begin() + static_cast<std::ptrdiff_t>(p),
                     b.begin() + static_cast<std::ptrdiff_t>(p + valueBytes));
  p += valueBytes;
  // The length holds the value and the children, never the padding after the last.
  if (p == at + length) return block;
  for (std::size_t i = p; i < Aligned(p); ++i) EXPECT_EQ(b.at(i), 0) << "padding at " << i;
  p = Aligned(p);
  while (p < at + length) {
    block.children.push_back(ReadBlock(b, p, at + length));
    // The recorded length leaves out the child's padding. The last child must therefore end
    // exactly where its parent does, and one that is followed by another is padded up to the
    // boundary where the next begins.
    const std::size_t childEnd = p + U16(b, p);
    if (childEnd == at + length) return block;
    p = Aligned(childEnd);
  }
  // Reached when the children run past the recorded end, or when the block's length counts padding
  // after the last one.
  ADD_FAILURE() << "block " << std::string(block.key.begin(), block.key.end()) << " at " << at
                << " does not end where its last child ends";
  return block;
}

// Puts the 16-bit units together, takes off the one closing NUL and checks that no other is left
// inside.
std::u16string TextValue(const Block& block) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < block.value.size(); i += 2) {
    text.push_back(static_cast<char16_t>(U16(block.value, i)));
  }
  // Recorded with its NUL, which ends it.
  EXPECT_FALSE(text.empty());
  if (!text.empty()) {
    EXPECT_EQ(text.back(), u'\0');
    text.pop_back();
  }
  EXPECT_EQ(text.find(u'\0'), std::u16string::npos);
  return text;
}

struct ReadDetails {
  // The numbers in the order they are written, the major one first.
  std::array<std::uint16_t, 4> file{};
  std::array<std::uint16_t, 4> product{};
  std::map<std::u16string, std::u16string> texts;
  std::u16string tableKey;
  std::uint32_t translation = 0;
};

// Checks with EXPECT, because ASSERT can be used only in functions that return nothing. Where a
// part is missing it returns what it has read so far, and the empty rest then fails the caller's
// comparisons.
ReadDetails ReadBack(const Bytes& bytes) {
  ReadDetails read;
  const Block root = ReadBlock(bytes, 0, bytes.size());
  EXPECT_EQ(U16(bytes, 0), bytes.size()) << "the resource is its root block";
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  EXPECT_EQ(root.valueLength, 52);
  // The reads below use fixed offsets into the 52 bytes of VS_FIXEDFILEINFO and would throw on a
  // shorter value.
  if (root.value.size() != 52) return read;
  EXPECT_EQ(U32(root.value, 0), 0xFEEF04BDu);
  EXPECT_EQ(U32(root.value, 4), 0x00010000u);
  // Four 16-bit numbers are kept in two 32-bit ones, the earlier number in the high half:
  // 2.0.13.65535 is 0x00020000 and then 0x000DFFFF.
  for (std::size_t i = 0; i < 2; ++i) {
    read.file[2 * i] = static_cast<std::uint16_t>(U32(root.value, 8 + 4 * i) >> 16);
    read.file[2 * i + 1] = static_cast<std::uint16_t>(U32(root.value, 8 + 4 * i));
    read.product[2 * i] = static_cast<std::uint16_t>(U32(root.value, 16 + 4 * i) >> 16);
    read.product[2 * i + 1] = static_cast<std::uint16_t>(U32(root.value, 16 + 4 * i));
  }
  EXPECT_EQ(U32(root.value, 28), 0u) << "no flag set";
  EXPECT_EQ(U32(root.value, 36), 1u) << "an application";
  EXPECT_EQ(root.children.size(), 2u);
  const Block* strings = root.Child(u"StringFileInfo");
  const Block* variables = root.Child(u"VarFileInfo");
  EXPECT_TRUE(strings != nullptr && variables != nullptr);
  if (strings == nullptr || variables == nullptr) return read;
  EXPECT_EQ(strings->valueLength, 0);
  EXPECT_EQ(strings->children.size(), 1u);
  if (strings->children.empty()) return read;
  const Block& table = strings->children[0];
  read.tableKey = table.key;
  for (const Block& text : table.children) {
    EXPECT_EQ(text.type, 1);
    EXPECT_TRUE(text.children.empty());
    EXPECT_TRUE(read.texts.emplace(text.key, TextValue(text)).second) << "a text twice";
  }
  EXPECT_EQ(variables->children.size(), 1u);
  const Block* translation = variables->Child(u"Translation");
  EXPECT_NE(translation, nullptr);
  if (translation == nullptr) return read;
  EXPECT_EQ(translation->type, 0);
  EXPECT_EQ(translation->valueLength, 4);
  if (translation->value.size() == 4) read.translation = U32(translation->value, 0);
  return read;
}

// The first texts go into the payload; `numbers` and the shown texts are what has to come back.
// They differ where a default steps in or a file name loses its extension.
struct Case {
  const char* what;
  std::string title;
  std::string credit;
  std::string version;  // as the project gives it; empty: none
  std::string fileName;
  std::array<std::uint16_t, 4> numbers;
  std::string shownVersion;
  std::string shownFileName;
  std::string internalName;
};

TEST(RunnerVersion, EveryBlockIsAlignedAndEveryTextReadsBackAsWritten) {
  // The literal is split after \xFC because the "c" that follows would be read as another hex
  // digit. \x80 and \x9C are the euro sign and a ligature in code page 1252, with other numbers in
  // UTF-16, so copying bytes into 16-bit units would not pass.
  const std::string accented =
      "Patch f\xFCr Br\xFC"
      "ckenkopf \x80 \xA9 J\xF6rg & \x9C";
  // "1.04" gives the numbers 1, 4, 0, 0 but is shown with its zero, and an empty version becomes
  // 1.0. The long titles try both paddings: 255 characters and a NUL fill 512 bytes and need none,
  // while 254 and a NUL fill 510 and need two bytes.
  const Case cases[] = {
      {"one number",
       "Torvik",
       "Kestrin",
       "1",
       "torvik.exe",
       {1, 0, 0, 0},
       "1",
       "torvik.exe",
       "torvik"},
      {"two numbers, a leading zero",
       "Torvik",
       "Kestrin",
       "1.04",
       "Patch 1.04.exe",
       {1, 4, 0, 0},
       "1.04",
       "Patch 1.04.exe",
       "Patch 1.04"},
      {"four numbers, the largest",
       "T",
       "K",
       "2.0.13.65535",
       "p.exe",
       {2, 0, 13, 65535},
       "2.0.13.65535",
       "p.exe",
       "p"},
      {"no version, no file name",
       "Torvik",
       "K",
       "",
       "",
       {1, 0, 0, 0},
       "1.0",
       "patch.exe",
       "patch"},
      {"a title of 255 characters, odd",
       std::string(255, 'T'),
       std::string(255, 'c'),
       "1.2",
       std::string(251, 'f') + ".exe",
       {1, 2, 0, 0},
       "1.2",
       std::string(251, 'f') + ".exe",
       std::string(251, 'f')},
      {"a title of 254 characters, even",
       std::string(254, 'T'),
       "K",
       "3.1.4",
       "noextension",
       {3, 1, 4, 0},
       "3.1.4",
       "noextension",
       "noextension"},
      {"accented texts",
       accented,
       accented,
       "1.04",
       "P\xE4tch.exe",
       {1, 4, 0, 0},
       "1.04",
       "P\xE4tch.exe",
       "P\xE4tch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunnerPayload payload;
    payload.title = c.title;
    payload.credit = c.credit;
    payload.version = c.version;
    payload.fileName = c.fileName;
    for (const std::uint16_t language : {std::uint16_t{0x0409}, std::uint16_t{0x0407}}) {
      std::string error;
      const std::optional<Bytes> bytes = RunnerVersionResource(payload, language, error);
      ASSERT_TRUE(bytes.has_value()) << error;
      const ReadDetails read = ReadBack(*bytes);
      EXPECT_EQ(read.file, c.numbers);
      EXPECT_EQ(read.product, c.numbers);
      const std::u16string title = Text1252ToUtf16(c.title);
      const std::u16string credit = Text1252ToUtf16(c.credit);
      // Title and credit serve two entries each. The whole map is compared, so an extra text fails
      // as much as a missing one.
      const std::map<std::u16string, std::u16string> expected = {
          {u"CompanyName", credit},
          {u"FileDescription", title},
          {u"FileVersion", Text1252ToUtf16(c.shownVersion)},
          {u"InternalName", Text1252ToUtf16(c.internalName)},
          {u"LegalCopyright", credit},
          {u"OriginalFilename", Text1252ToUtf16(c.shownFileName)},
          {u"ProductName", title},
          {u"ProductVersion", Text1252ToUtf16(c.shownVersion)},
      };
      EXPECT_TRUE(read.texts == expected);
      // The table and the translation name the same language and code page: UTF-16.
      const std::u16string key = language == 0x0409 ? u"040904B0" : u"040704B0";
      EXPECT_TRUE(read.tableKey == key);
      EXPECT_EQ(read.translation, (1200u << 16) | language);
    }
  }
}

TEST(RunnerVersion, AVersionThatIsNoVersionIsRefused) {
  RunnerPayload payload;
  payload.title = "T";
  payload.credit = "K";
  // The letter after the number is the fault; the file name can stay empty, as a default exists
  // for it.
  payload.version = "1.04b";
  std::string error;
  EXPECT_FALSE(RunnerVersionResource(payload, 0x0409, error).has_value());
  EXPECT_EQ(error, "version: \"1.04b\" is not a version such as 1.04");
}

// The format's lengths are 16-bit: texts that would pass them are refused, never written
// with lengths cut short; a NUL would end a text early where it is read.
TEST(VersionDetails, WhatTheFormatCannotHoldIsRefused) {
  // The value with a NUL is given its length, 3, or it would stop at "a". 0xFFFF characters and a
  // NUL are 0x10000 units, one more than a 16-bit length can record. A text of 0x7FF0 still fits
  // its own block, with 65,530 bytes, so in the last row it is the sum that is refused.
  const struct {
    const char* what;
    std::u16string key;
    std::u16string value;
    const char* error;
  } refused[] = {
      {"a NUL in a value", u"Comments", std::u16string(u"a\0b", 3),
       "a version text or its name is empty or holds a NUL character"},
      {"an empty key", u"", u"x", "a version text or its name is empty or holds a NUL character"},
      {"one text past 64 KB", u"Comments", std::u16string(0xFFFF, u'x'),
       "a version text is longer than the version details can hold"},
      {"texts past 64 KB together", u"Comments", std::u16string(0x7FF0, u'x'),
       "the version texts are longer than the version details can hold (64 KB)"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    pe::VersionDetails details;
    details.texts = {{row.key, row.value}, {u"Other", u"y"}};
    if (std::string(row.what) == "texts past 64 KB together") details.texts[1].second = row.value;
    std::string error;
    EXPECT_FALSE(pe::WriteVersionDetails(details, error).has_value());
    EXPECT_EQ(error, row.error);
  }
  // Just within: one text as long as the root's 16-bit length allows.
  pe::VersionDetails details;
  // This text's block takes 65,050 bytes, which leaves 485 of the 65,535 for the root and
  // everything else in it.
  details.texts = {{u"Comments", std::u16string(0x7F00, u'x')}};
  std::string error;
  const std::optional<Bytes> bytes = pe::WriteVersionDetails(details, error);
  ASSERT_TRUE(bytes.has_value()) << error;
  const ReadDetails read = ReadBack(*bytes);
  EXPECT_EQ(read.texts.at(u"Comments").size(), 0x7F00u);
}

}  // namespace
}  // namespace pbo::maker
