// What a working export shows in the caller's windows while it works: the stage words and
// percentages in the label, the bar's range and positions, the caller's messages run
// while it pumps, and a quit request dropped without changing the result.

#include <windows.h>

#include <commctrl.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "dll_fixture.hpp"

namespace mirtal_test {
namespace {

using Texts = std::vector<std::string>;

// `size` bytes in which no 3-byte sequence occurs twice and no three blanks follow one
// another: nothing can be matched, so every coder group is eight literals.
std::string UnmatchableBytes(std::size_t size) {
  for (unsigned seed = 1;; ++seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::set<std::string> seen;
    bool unique = true;
    for (std::size_t i = 0; i + 3 <= size && unique; ++i) {
      unique = seen.insert(bytes.substr(i, 3)).second && bytes.substr(i, 3) != "   ";
    }
    if (unique) return bytes;
  }
}

std::vector<int> Positions(const std::vector<BarMessage>& messages) {
  std::vector<int> positions;
  for (const BarMessage& m : messages) {
    if (m.message == PBM_SETPOS) positions.push_back(static_cast<int>(m.wParam));
  }
  return positions;
}

// A value is sent again only after the caller's windows have run (they may have changed
// the control); when that happens depends on the clock, so sequences that may meet a drain
// between two equal values are compared with their repeats collapsed.
template <typename T>
std::vector<T> Collapsed(const std::vector<T>& values) {
  std::vector<T> collapsed;
  for (const T& value : values) {
    if (collapsed.empty() || collapsed.back() != value) collapsed.push_back(value);
  }
  return collapsed;
}

class Reporting : public DllTest {
 protected:
  // A stored archive of two files, 2500 bytes each.
  std::string MakeStoredArchive() {
    PutFile(scratch / "src\\mod\\a.bin", std::string(2500, 'a'));
    PutFile(scratch / "src\\mod\\b.bin", std::string(2500, 'b'));
    MakeFolder(scratch / "arc");
    EXPECT_TRUE(Call(dll.pack, scratch / "src\\mod", scratch / "arc"));
    host.ClearRecords();
    return scratch / "arc\\mod.pbo";
  }
};

TEST_F(Reporting, UnpackShowsStagesThenPercentagesAndEndsFull) {
  const std::string archive = MakeStoredArchive();
  ASSERT_TRUE(Call(dll.decompress, archive, scratch / "out"));
  EXPECT_EQ(host.labelTexts(), (Texts{"load file", "read entries", "0 %", "50 %", "100 %"}));
  ASSERT_FALSE(host.barMessages().empty());
  EXPECT_EQ(host.barMessages()[0].message, static_cast<UINT>(PBM_SETRANGE));
  EXPECT_EQ(host.barMessages()[0].wParam, 0u);
  EXPECT_EQ(host.barMessages()[0].lParam, MAKELPARAM(0, 1000));
  EXPECT_EQ(Positions(host.barMessages()), (std::vector<int>{0, 500, 1000}));
  // The real controls keep the last values.
  EXPECT_EQ(host.BarPosition(), 1000);
  EXPECT_EQ(host.LabelText(), "100 %");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Reporting, StoredPackShowsReadEntriesThenOneStepPerFile) {
  PutFile(scratch / "mod\\a.bin", std::string(1000, 'a'));
  PutFile(scratch / "mod\\b.bin", std::string(3000, 'b'));
  PutFile(scratch / "mod\\empty.bin", "");
  ASSERT_TRUE(Call(dll.pack, scratch / "mod", ""));
  EXPECT_EQ(host.labelTexts(), (Texts{"read entries", "25 %", "100 %"}));
  EXPECT_EQ(Positions(host.barMessages()), (std::vector<int>{0, 250, 1000}));
}

TEST_F(Reporting, CompressedEntriesReportAtEveryThousandBytesBothWays) {
  const std::string content = UnmatchableBytes(2000);
  PutFile(scratch / "mod\\only.bin", content);
  ASSERT_TRUE(Call(dll.compress, scratch / "mod", ""));
  EXPECT_EQ(Collapsed(host.labelTexts()), (Texts{"read entries", "50 %", "100 %"}));
  EXPECT_EQ(Collapsed(Positions(host.barMessages())), (std::vector<int>{0, 500, 1000}));
  // Nothing matched: 250 groups of a flag byte and eight literals, then the checksum.
  const auto records = ReadRecords(GetFile(scratch / "mod.pbo").value_or(""));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].unpackedSize, 2000);
  EXPECT_EQ(records[0].dataSize, 250 + 2000 + 4);

  host.ClearRecords();
  ASSERT_TRUE(Call(dll.decompress, scratch / "mod.pbo", scratch / "out"));
  EXPECT_EQ(Collapsed(host.labelTexts()),
            (Texts{"load file", "read entries", "0 %", "50 %", "100 %"}));
  EXPECT_EQ(GetFile(scratch / "out\\mod\\only.bin"), content);
}

TEST_F(Reporting, EmptyFolderLeavesReadEntriesAndTheBarAtZero) {
  MakeFolder(scratch / "mod");
  ASSERT_TRUE(Call(dll.pack, scratch / "mod", ""));
  EXPECT_EQ(host.labelTexts(), (Texts{"read entries"}));
  EXPECT_EQ(host.BarPosition(), 0);
  EXPECT_EQ(GetFile(scratch / "mod.pbo"), std::string(21, '\0'));
}

TEST_F(Reporting, NullWindowsAreAcceptedAndTheWorkIsDone) {
  PutFile(scratch / "mod\\a.txt", "abc");
  EXPECT_TRUE(Checked(
      CallChecked(dll.pack, nullptr, (scratch / "mod").c_str(), nullptr, nullptr, nullptr)));
  EXPECT_TRUE(Checked(CallChecked(dll.decompress, nullptr, (scratch / "mod.pbo").c_str(),
                                  scratch.path().c_str(), nullptr, nullptr)));
  EXPECT_TRUE(host.labelTexts().empty());
  EXPECT_EQ(GetFile(scratch / "mod\\a.txt"), "abc");
}

// A quit request posted before the call is taken off the queue and dropped; the result
// and the output are those of a call without it.
TEST_F(Reporting, QuitRequestIsSwallowedAndChangesNothing) {
  PutFile(scratch / "mod\\a.txt", "first file");
  PutFile(scratch / "mod\\sub\\b.txt", std::string(5000, 'b'));
  const struct {
    const char* name;
    WorkingExport MirtalLibrary::*function;
    const char* output;
  } kCases[] = {{"_PackPbo", &MirtalLibrary::pack, "mod.pbo"},
                {"_CompressPbo", &MirtalLibrary::compress, "mod.pbo"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* run : {"calm", "quit"}) MakeFolder(scratch / run);
    ASSERT_TRUE(Call(dll.*c.function, scratch / "mod", scratch / "calm"));
    PostQuitMessage(7);
    ASSERT_TRUE(Call(dll.*c.function, scratch / "mod", scratch / "quit"));
    MSG message;
    EXPECT_EQ(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), FALSE)
        << "the quit request is still queued";
    EXPECT_EQ(GetFile(scratch / "quit\\mod.pbo"), GetFile(scratch / "calm\\mod.pbo"));

    ASSERT_TRUE(Call(dll.decompress, scratch / "calm\\mod.pbo", scratch / "calm"));
    PostQuitMessage(7);
    ASSERT_TRUE(Call(dll.decompress, scratch / "quit\\mod.pbo", scratch / "quit"));
    EXPECT_EQ(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), FALSE);
    EXPECT_EQ(SnapshotFiles(scratch / "quit\\mod"), SnapshotFiles(scratch / "calm\\mod"));
    EXPECT_EQ(SnapshotFiles(scratch / "quit\\mod"), SnapshotFiles(scratch / "mod"));
    RemoveTree(scratch / "calm");
    RemoveTree(scratch / "quit");
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// The caller's windows run inside the call, and a call made from one of them (a nested
// call) runs to its end inside the first; the two share nothing.
TEST_F(Reporting, CallerMessagesRunInsideTheCallAndMayNestAnotherCall) {
  PutFile(scratch / "outer\\a.txt", std::string(3000, 'o'));
  PutFile(scratch / "inner\\b.txt", std::string(2000, 'i'));
  ASSERT_TRUE(Call(dll.pack, scratch / "outer", ""));
  bool nestedResult = false;
  host.onAppMessage = [&] {
    nestedResult = Call(dll.compress, scratch / "inner", "");
    host.onAppMessage = nullptr;
  };
  PostMessageA(host.window(), WM_APP, 0, 0);
  ASSERT_TRUE(Call(dll.decompress, scratch / "outer.pbo", scratch / "out"));
  EXPECT_EQ(host.appMessages, 1);
  EXPECT_TRUE(nestedResult);
  EXPECT_EQ(GetFile(scratch / "out\\outer\\a.txt"), std::string(3000, 'o'));
  ASSERT_TRUE(Call(dll.decompress, scratch / "inner.pbo", scratch / "out"));
  EXPECT_EQ(GetFile(scratch / "out\\inner\\b.txt"), std::string(2000, 'i'));
}

}  // namespace
}  // namespace mirtal_test
