/*
 * Checks the archive header in both directions: WriteHeader against exact bytes, and ReadHeader
 * against written headers and against ones built or altered by hand. A header is a row of records,
 * each a zero-terminated name and five 32-bit fields, closed by a record with an empty name.
 * HeaderOf builds the bytes through an EntryTable, and the tests then cut, patch or prefix them
 * before reading. An optional product entry may stand in front; it also begins with an empty name,
 * so only its tag tells it from the terminator.
 */
#include "core/layout.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace pbo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The arguments follow the order of the fields on disk, except that the third field, between the
// unpacked size and the time, has no argument.
PboEntry Entry(std::string name, std::int32_t method, std::int32_t unpacked, std::int32_t time,
               std::int32_t dataSize) {
  PboEntry e;
  e.Name = std::move(name);
  e.PackingMethod = method;
  e.UnpackedSize = unpacked;
  e.TimeStamp = time;
  e.DataSize = dataSize;
  return e;
}

// Adding fails when the table is full, so the check here catches a list that would otherwise be
// shortened unnoticed.
Bytes HeaderOf(const std::vector<PboEntry>& entries) {
  EntryTable table;
  for (const PboEntry& e : entries) EXPECT_TRUE(table.Add(e));
  return WriteHeader(table);
}

// A product entry: an empty name, then filler up to the tag at offset 34, 46 bytes in all.
Bytes ProductEntry() {
  Bytes b(kProductEntrySize, 0);
  std::memcpy(b.data() + kProductTagOffset, kProductTag, kProductTagLength);
  return b;
}

TEST(WriteHeader, StoredSingleFileIsByteExact) {
  // a.txt holding "abc", stored: 6 name bytes, five fields, 21-byte terminator.
  const Bytes header = HeaderOf({Entry("a.txt", kStoredMethod, 0, 0x42F0A1B2, 3)});
  // After the name come three zero fields (method, unpacked size and one more), then the time and
  // the data size, lowest byte first. That makes 6 + 20 = 26 bytes before the terminator.
  Bytes expected = {'a', '.', 't', 'x', 't', 0,    0,    0,    0,    0, 0, 0, 0,
                    0,   0,   0,   0,   0,   0xB2, 0xA1, 0xF0, 0x42, 3, 0, 0, 0};
  expected.resize(expected.size() + kRecordOverhead, 0);
  EXPECT_EQ(header, expected);
  EXPECT_EQ(header.size() + 3, 50u);  // with the three content bytes: the 50-byte archive
}

TEST(WriteHeader, CompressedMethodIsSrpcOnDisk) {
  const Bytes header = HeaderOf({Entry("a.txt", kCompressedMethod, 3, 0, 8)});
  // The method is the first field, so it starts right after the five letters of the name and their
  // zero byte.
  EXPECT_EQ(std::string(header.begin() + 6, header.begin() + 10), "srpC");
}

TEST(WriteHeader, EmptyTableIsTheTerminatorAlone) {
  EXPECT_EQ(HeaderOf({}), Bytes(21, 0));
}

TEST(WriteHeader, CutsNamesTo255Characters) {
  const Bytes header = HeaderOf({Entry(std::string(300, 'n'), 0, 0, 0, 0)});
  // The cut record takes 255 + 21 bytes and the terminator 21 more. RecordSize must apply the same
  // cut, or offsets computed from it would not match the written header.
  EXPECT_EQ(header.size(), 255u + kRecordOverhead + kRecordOverhead);
  EXPECT_EQ(header[255], 0);
  EXPECT_EQ(RecordSize(Entry(std::string(300, 'n'), 0, 0, 0, 0)), 276u);
}

TEST(ReadHeader, ReadsWhatWriteHeaderWrote) {
  // The entries cover both methods, a negative time and an empty file, so signed fields and zero
  // sizes must survive the round trip.
  const std::vector<PboEntry> entries = {
      Entry("config.cpp", kCompressedMethod, 1234, 1120000000, 600),
      Entry("data\\model.p3d", kStoredMethod, 0, -5, 77),
      Entry("empty.txt", kCompressedMethod, 0, 7, 0)};
  const Bytes header = HeaderOf(entries);
  EntryTable table;
  const HeaderInfo info = ReadHeader(header.data(), header.size(), table);
  ASSERT_EQ(info.status, HeaderStatus::kOk);
  EXPECT_EQ(info.dataOffset, header.size());
  ASSERT_EQ(table.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(table[i].Name, entries[i].Name);
    EXPECT_EQ(table[i].PackingMethod, entries[i].PackingMethod);
    EXPECT_EQ(table[i].UnpackedSize, entries[i].UnpackedSize);
    EXPECT_EQ(table[i].TimeStamp, entries[i].TimeStamp);
    EXPECT_EQ(table[i].DataSize, entries[i].DataSize);
  }
  // UnpackedSize where it is not 0, else DataSize.
  EXPECT_EQ(info.progressTotal, 1234 + 77 + 0);
}

TEST(ReadHeader, TerminatorCountsTowardTheTotal) {
  Bytes header = HeaderOf({Entry("a", 0, 0, 0, 10)});
  // The data size is the last field of a record, and the terminator is the last record, so it
  // fills the final four bytes. The total becomes 10 + 5 = 15, though the terminator does not
  // enter the table.
  WriteLe32(header.data() + header.size() - 4, 5);  // the terminator's DataSize
  EntryTable table;
  EXPECT_EQ(ReadHeader(header.data(), header.size(), table).progressTotal, 15);
  EXPECT_EQ(table.size(), 1u);
}

TEST(ReadHeader, ForwardSlashesBecomeBackslashes) {
  const Bytes header = HeaderOf({Entry("sub/deeper/file.txt", 0, 0, 0, 1)});
  EntryTable table;
  ASSERT_EQ(ReadHeader(header.data(), header.size(), table).status, HeaderStatus::kOk);
  EXPECT_EQ(table[0].Name, "sub\\deeper\\file.txt");
}

TEST(ReadHeader, LongNameIsCutAndTheNextRecordStillFound) {
  // Written by hand: the writer itself never stores more than 255 characters.
  Bytes header(300, 'x');
  header.push_back(0);
  header.resize(header.size() + kRecordFieldsSize, 0);
  const Bytes rest = HeaderOf({Entry("next", 0, 0, 0, 9)});
  header.insert(header.end(), rest.begin(), rest.end());
  EntryTable table;
  ASSERT_EQ(ReadHeader(header.data(), header.size(), table).status, HeaderStatus::kOk);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Name, std::string(255, 'x'));
  EXPECT_EQ(table[1].Name, "next");
  EXPECT_EQ(table[1].DataSize, 9);
}

TEST(ReadHeader, ProductEntryIsSkipped) {
  Bytes archive = ProductEntry();
  const Bytes header = HeaderOf({Entry("a.txt", 0, 0, 0, 3)});
  archive.insert(archive.end(), header.begin(), header.end());
  EntryTable table;
  const HeaderInfo info = ReadHeader(archive.data(), archive.size(), table);
  ASSERT_EQ(info.status, HeaderStatus::kOk);
  // The data offset counts from the start of the archive, so the skipped entry's bytes are
  // included.
  EXPECT_EQ(info.dataOffset, kProductEntrySize + header.size());
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Name, "a.txt");
}

TEST(HasProductEntry, NeedsTheTagAtItsPlaceAndAnEmptyFirstName) {
  struct Case {
    const char* what;
    Bytes archive;
    bool expected;
  };
  Bytes tagged = ProductEntry();
  Bytes namedFirst = tagged;
  namedFirst[0] = 'a';  // an ordinary first record whose long name holds the tag
  Bytes shifted(kProductEntrySize + 1, 0);
  std::memcpy(shifted.data() + kProductTagOffset + 1, kProductTag, kProductTagLength);
  // The tag is ten bytes long at offset 34, so 44 bytes are the least that can hold it. That is
  // two fewer than the whole entry, which is why a recognised product entry may still be
  // incomplete.
  const Case cases[] = {
      {"tag at 34 after an empty name", tagged, true},
      {"exactly 44 bytes", Bytes(tagged.begin(), tagged.begin() + 44), true},
      {"43 bytes cannot hold the tag", Bytes(tagged.begin(), tagged.begin() + 43), false},
      {"first name not empty", namedFirst, false},
      {"tag one byte later", shifted, false},
      {"no tag", Bytes(64, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HasProductEntry(c.archive.data(), c.archive.size()), c.expected) << c.what;
}

TEST(ReadHeader, ProductEntryCutShortIsTruncated) {
  const Bytes product = ProductEntry();
  // At 44 and 45 bytes the tag is found but the entry is unfinished. At 46 the entry is whole, but
  // no record or terminator follows it.
  for (std::size_t size : {std::size_t{44}, std::size_t{45}, kProductEntrySize}) {
    const Bytes archive(product.begin(), product.begin() + static_cast<std::ptrdiff_t>(size));
    EntryTable table;
    EXPECT_EQ(ReadHeader(archive.data(), archive.size(), table).status, HeaderStatus::kTruncated)
        << size;
  }
}

TEST(ReadHeader, LongFirstNameHoldingTheTagIsReadAsARecord) {
  std::string name(40, 'n');
  // Only six characters remain from offset 34, so the replacement lengthens the name from 40 to
  // 44. The tag sits exactly where a product entry has it, and only the non-empty name makes this
  // a record.
  name.replace(kProductTagOffset, kProductTagLength, kProductTag);
  const Bytes header = HeaderOf({Entry(name, 0, 0, 0, 1)});
  EntryTable table;
  ASSERT_EQ(ReadHeader(header.data(), header.size(), table).status, HeaderStatus::kOk);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Name, name);
}

TEST(ReadHeader, EmptyNameWithoutTagEndsTheHeaderAtOnce) {
  Bytes archive = ProductEntry();
  archive[kProductTagOffset] = 'r';  // "resistance": not the tag
  const Bytes header = HeaderOf({Entry("a.txt", 0, 0, 0, 3)});
  archive.insert(archive.end(), header.begin(), header.end());
  EntryTable table;
  const HeaderInfo info = ReadHeader(archive.data(), archive.size(), table);
  // The empty name and the zero fields after it are read as a terminator of 21 bytes. The later
  // record for a.txt is never reached, and the data is taken to start right behind those 21 bytes.
  EXPECT_EQ(info.status, HeaderStatus::kOk);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(info.dataOffset, kRecordOverhead);
}

TEST(ReadHeader, EveryCutOfAHeaderIsReportedTruncated) {
  const Bytes header = HeaderOf(
      {Entry("config.cpp", kCompressedMethod, 100, 1, 50), Entry("sub/b.txt", 0, 0, 2, 3)});
  // Covers cuts inside names, inside fields, between records and inside the terminator. A header
  // that stops neatly after a full record is still truncated, because only the terminator ends it.
  for (std::size_t cut = 0; cut < header.size(); ++cut) {
    // An exact-size heap copy lets the address sanitizer catch any read past the end.
    const Bytes prefix(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(cut));
    EntryTable table;
    const HeaderInfo info = ReadHeader(prefix.data(), prefix.size(), table);
    EXPECT_EQ(info.status, HeaderStatus::kTruncated) << "cut at " << cut;
    // Records before the cut may already be in the table when the fault is found, so a caller has
    // to look at the status first.
    EXPECT_LE(table.size(), 2u);
  }
}

TEST(ReadHeader, StopsWhenTheTableIsFull) {
  std::vector<PboEntry> entries(kMaxEntries, Entry("f", 0, 0, 0, 0));
  Bytes full = HeaderOf(entries);
  EntryTable table;
  // A table filled to the last place is no error as long as the terminator comes next.
  EXPECT_EQ(ReadHeader(full.data(), full.size(), table).status, HeaderStatus::kOk);
  EXPECT_EQ(table.size(), kMaxEntries);

  Bytes overfull;
  const Bytes one = HeaderOf({Entry("f", 0, 0, 0, 0)});
  // The bound is inclusive, which gives 10,000 records, one more than fits. They are joined by
  // hand because HeaderOf goes through a table and could not hold them; each copy leaves off its
  // own terminator.
  for (std::size_t i = 0; i <= kMaxEntries; ++i)
    overfull.insert(overfull.end(), one.begin(), one.end() - 21);
  overfull.insert(overfull.end(), 21, 0);
  EXPECT_EQ(ReadHeader(overfull.data(), overfull.size(), table).status,
            HeaderStatus::kTooManyEntries);
  EXPECT_EQ(table.size(), kMaxEntries);
}

TEST(EntryTable, HoldsAtMost9999Entries) {
  EntryTable table;
  for (std::size_t i = 0; i < kMaxEntries; ++i) ASSERT_TRUE(table.Add(PboEntry{}));
  EXPECT_TRUE(table.full());
  // A refused entry is reported by the return value and leaves the size as it was.
  EXPECT_FALSE(table.Add(PboEntry{}));
  EXPECT_EQ(table.size(), 9999u);
}

}  // namespace
}  // namespace pbo
