// Archives written by either packer and read back by the unpacker give the same tree,
// contents and times, in zones with and without a bias and with daylight saving in force.

#include <gtest/gtest.h>

#include <tuple>

#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::ToBytes;
using PackFunction = bool (*)(FileSystem&, dll::Reporter&, const std::string&, const std::string&);

// January and July fall on opposite sides of daylight saving in the three zones that have it, with
// Sydney the reverse of the other two. All three base times are even, so only the odd amounts
// added in MakeTree are rounded.
constexpr std::int64_t kWinter2005 = 1105000000;  // 2005-01-06
constexpr std::int64_t kSummer2005 = 1121000000;  // 2005-07-10
constexpr std::int64_t k2020 = 1600000000;

// Highly repetitive text with CRLF line ends: class names recur every 37 items and scopes every 3,
// while the running number in the model path keeps the items from being identical. It gives the
// compressing packer long matches, in contrast to the pseudorandom files.
Bytes ConfigText(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "class Item" + std::to_string(i % 37) +
            " : Base {\r\n\tscope = " + std::to_string(i % 3) + ";\r\n\tmodel = \"\\data\\item" +
            std::to_string(i) + ".p3d\";\r\n};\r\n";
  }
  return ToBytes(text);
}

// The tree and the time each file should come back with (odd seconds go down to even).
test::TreeSnapshot MakeTree(const std::string& root) {
  // Besides ordinary files, the set covers an empty file, a single byte, one long run of the same
  // byte, names with spaces and capitals, and a dot file.
  const std::pair<std::string, Bytes> files[] = {
      {"config.cpp", ConfigText(400)},
      {"data/model.p3d", test::Pseudorandom(70000, 11)},
      {"data/textures/t1.paa", test::Pseudorandom(9000, 12)},
      {"data/empty.txt", {}},
      {"Mixed Case/Spaces.txt", Bytes(5000, ' ')},
      {"Mixed Case/one.txt", ToBytes("1")},
      {".hidden", ToBytes("hidden")},
  };
  // Matched to the files by position, so a file added above needs a time here too, or the loop
  // reads past the end.
  const std::int64_t times[] = {kWinter2005, kSummer2005,     k2020, kSummer2005 + 1,
                                k2020 + 3,   kWinter2005 + 2, k2020};
  test::TreeSnapshot expected;
  std::size_t i = 0;
  for (const auto& [name, content] : files) {
    test::WriteFile(root + "/" + name, content);
    test::SetMtime(root + "/" + name, times[i]);
    // Clearing the lowest bit rounds down to an even second: kSummer2005 + 1 comes back as
    // 1121000000, and k2020 + 3 as 1600000002.
    expected[name] = {content, times[i] & ~std::int64_t{1}};
    ++i;
  }
  return expected;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<PackFunction, const char*>> {};

TEST_P(RoundTrip, UnpackingGivesBackTheSameTreeAndTimes) {
  const auto [pack, zoneName] = GetParam();
  // Stays in force until the end of the test, so packing, unpacking and the final snapshot all run
  // in the same zone.
  test::ScopedTimeZone zone(zoneName);
  test::TempFolder dir;
  const test::TreeSnapshot expected = MakeTree(dir / "work/mod");
  test::MakeFolder(dir / "out");
  test::FaultyFileSystem fs;
  test::RecordingReporter reporter;
  // The archive takes its name from the source folder: work/mod becomes out/mod.pbo, which then
  // unpacks into a folder "mod" again.
  ASSERT_TRUE(pack(fs, reporter, dir / "work/mod", dir / "out"));
  ASSERT_TRUE(test::ReportedUnpackArchive(fs, reporter, dir / "out/mod.pbo", dir / "unpacked"));
  EXPECT_TRUE(reporter.Errors().empty());
  EXPECT_EQ(test::Snapshot(dir / "unpacked/mod"), expected);
  EXPECT_EQ(reporter.Labels().back(), "100 %");
}

// Two packers in four zones give eight tests.
INSTANTIATE_TEST_SUITE_P(
    PackersAndZones, RoundTrip,
    ::testing::Combine(::testing::Values(&test::ReportedPackStored, &test::ReportedPackCompressed),
                       ::testing::Values("UTC", "Europe/Berlin", "Australia/Sydney",
                                         "America/New_York")),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "Europe/Berlin"
      // with the first packer becomes "Stored_Europe_Berlin".
      std::string zone = std::get<1>(info.param);
      for (char& c : zone) {
        if (c == '/') c = '_';
      }
      return std::string(std::get<0>(info.param) == &test::ReportedPackStored ? "Stored_"
                                                                              : "Compressed_") +
             zone;
    });

}  // namespace
}  // namespace pbo

namespace pbo {
namespace {

// A call made from the caller's windows while another runs (inside PumpMessages) runs to
// its end and shares nothing with the outer one.
TEST(NestedCalls, AnUnpackInsideAPackLeavesBothIntact) {
  test::ScopedTimeZone zone("UTC");
  test::TempFolder dir;
  const test::TreeSnapshot outerTree = MakeTree(dir / "outer/mod");
  const test::TreeSnapshot innerTree = MakeTree(dir / "inner/other");
  test::FaultyFileSystem fs;
  test::RecordingReporter reporter;
  // The inner archive has to exist before the outer pack starts, because the nested call only
  // unpacks it.
  ASSERT_TRUE(test::ReportedPackStored(fs, reporter, dir / "inner/other", dir / "inner"));

  test::RecordingReporter outer;
  int nested = 0;
  outer.onPump = [&] {
    // Only the first pump starts the nested unpack; later ones return at once. The inner reporter
    // has no onPump of its own, so the nesting stops at one level.
    if (nested++ > 0) return;
    test::RecordingReporter inner;
    EXPECT_TRUE(test::ReportedUnpackArchive(fs, inner, dir / "inner/other.pbo", dir / "nested"));
  };
  ASSERT_TRUE(test::ReportedPackCompressed(fs, outer, dir / "outer/mod", dir / "outer"));
  ASSERT_TRUE(test::ReportedUnpackArchive(fs, reporter, dir / "outer/mod.pbo", dir / "back"));
  EXPECT_EQ(test::Snapshot(dir / "back/mod"), outerTree);
  // Also proves that the nested call ran at all, since nothing else writes to this folder.
  EXPECT_EQ(test::Snapshot(dir / "nested/other"), innerTree);
}

}  // namespace
}  // namespace pbo
