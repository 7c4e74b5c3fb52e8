/*
 * Pins down how resource identifiers compare and how the table keeps, finds and removes entries by
 * type, name and language. The table tests give each entry a single distinct byte as its data, so
 * the byte tells which Set call an entry came from. Entries are set out of order on purpose: the
 * expected positions follow from the identifiers' ordering, which the first test fixes.
 */
#include "pe/resource_table.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pbo::pe {
namespace {

TEST(ResourceId, NamesComeBeforeNumbersAndCompareWithoutAsciiCase) {
  // In the order the resource tree must list them.
  const std::vector<ResourceId> ordered = {ResourceId::Name("A"),       ResourceId::Name("AB"),
                                           ResourceId::Name(u"ab_"),    ResourceId::Name("B"),
                                           ResourceId::Name(u"\u00e9"), ResourceId::Number(0),
                                           ResourceId::Number(2),       ResourceId::Number(0xFFFF)};
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      // Comparing the positions themselves gives the expected answer for every pair, in both
      // directions, and equality where an identifier meets itself.
      EXPECT_EQ(ordered[i] <=> ordered[j], i <=> j) << i << " vs " << j;
    }
  }
  EXPECT_EQ(ResourceId::Name(u"Payload"), ResourceId::Name("PAYLOAD"));
  // A name made of digits is still a name and must not match the number.
  EXPECT_FALSE(ResourceId::Name("5") == ResourceId::Number(5));
}

TEST(ResourceId, AsciiNamesAreStoredUpperCasedAndDescribed) {
  EXPECT_EQ(ResourceId::Name("rcData1").name(), u"RCDATA1");
  EXPECT_EQ(ResourceId::Name("rcData1").Describe(), "RCDATA1");
  EXPECT_EQ(ResourceId::Number(104).Describe(), "#104");
  // The x keeps its lower case here, unlike in the ASCII names above, and the character outside
  // ASCII is described by its four hex digits.
  EXPECT_EQ(ResourceId::Name(u"x\u00e9").Describe(), "x\\u00E9");
  EXPECT_TRUE(ResourceId::Number(3).isNumber());
  EXPECT_FALSE(ResourceId::Name("A").isNumber());
}

std::vector<std::uint8_t> B(std::uint8_t v) {
  return {v};
}

// Named types come before numbered ones, so ZED leads, then type 3, then type 10. Within type 10
// the name precedes number 2, whose languages follow in rising order, 0x407 before 0x409. Byte 1
// is gone because byte 6 was set under the same three keys.
TEST(ResourceTable, KeepsTreeOrderAndReplacesEqualKeys) {
  ResourceTable t;
  t.Set(ResourceId::Number(10), ResourceId::Number(2), 0x409, B(1));
  t.Set(ResourceId::Name("ZED"), ResourceId::Number(1), 0, B(2));
  t.Set(ResourceId::Number(10), ResourceId::Name("a"), 0x409, B(3));
  t.Set(ResourceId::Number(10), ResourceId::Number(2), 0x407, B(4));
  t.Set(ResourceId::Number(3), ResourceId::Number(9), 0, B(5));
  t.Set(ResourceId::Number(10), ResourceId::Number(2), 0x409, B(6));  // replaces the first
  std::vector<std::uint8_t> order;
  for (const Resource& r : t.all()) order.push_back(r.data[0]);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{2, 5, 3, 4, 6}));

  // Add also replaces an entry with equal keys: the count stays 5, and the second place now holds
  // the new bytes along with their code page.
  Resource added{ResourceId::Number(3), ResourceId::Number(9), 0, 1252, B(7)};
  t.Add(added);
  ASSERT_EQ(t.all().size(), 5u);
  EXPECT_EQ(t.all()[1].codePage, 1252u);
  EXPECT_EQ(t.all()[1].data, B(7));
}

TEST(ResourceTable, FindsTheFirstLanguageAndEveryNameOfAType) {
  ResourceTable t;
  t.Set(ResourceId::Number(5), ResourceId::Name("MAIN"), 0x409, B(1));
  t.Set(ResourceId::Number(5), ResourceId::Name("MAIN"), 0x407, B(2));
  t.Set(ResourceId::Number(5), ResourceId::Number(1), 0, B(3));
  t.Set(ResourceId::Number(6), ResourceId::Number(1), 0, B(4));
  const Resource* found = t.Find(ResourceId::Number(5), ResourceId::Name("main"));
  ASSERT_NE(found, nullptr);
  // 0x407 was set second but sorts first, so a lookup without a language returns it.
  EXPECT_EQ(found->language, 0x407);
  EXPECT_EQ(t.Find(ResourceId::Number(5), ResourceId::Number(2)), nullptr);
  const auto dialogs = t.OfType(ResourceId::Number(5));
  ASSERT_EQ(dialogs.size(), 3u);
  // The two languages of MAIN take the first two places, which leaves number 1 last.
  EXPECT_EQ(dialogs[2]->data, B(3));
  EXPECT_TRUE(t.OfType(ResourceId::Number(7)).empty());
}

TEST(ResourceTable, RemovesEveryLanguageOfANameOrEveryNameOfAType) {
  ResourceTable t;
  t.Set(ResourceId::Number(5), ResourceId::Name("MAIN"), 0x409, B(1));
  t.Set(ResourceId::Number(5), ResourceId::Name("MAIN"), 0x407, B(2));
  t.Set(ResourceId::Number(5), ResourceId::Number(1), 0, B(3));
  t.Set(ResourceId::Number(6), ResourceId::Number(1), 0, B(4));
  // The count covers both languages. Removing the name again finds nothing and returns 0, and only
  // number 1 is then left for RemoveType to count.
  EXPECT_EQ(t.Remove(ResourceId::Number(5), ResourceId::Name("Main")), 2u);
  EXPECT_EQ(t.Remove(ResourceId::Number(5), ResourceId::Name("MAIN")), 0u);
  EXPECT_EQ(t.RemoveType(ResourceId::Number(5)), 1u);
  ASSERT_EQ(t.all().size(), 1u);
  EXPECT_EQ(t.all()[0].data, B(4));
}

}  // namespace
}  // namespace pbo::pe
