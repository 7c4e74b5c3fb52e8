// Real `pbo pack` processes against one archive: a writer that fails late, a second writer
// meanwhile, a writer killed mid-write. Whatever the order of events, the original archive
// survives as the archive or its backup, every archive left behind verifies, and no
// temporary file is left by a run that ended by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "addon_tree.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

class ToolWritersTest : public ToolTest {
 protected:
  fs::path out() const { return dir() / "out"; }
  fs::path archive() const { return out() / "mod.pbo"; }

  // A small original archive at out/mod.pbo, and a big source whose last file (in the
  // walk's order) can be changed while a pack of it runs.
  void SetUpFolders() {
    WriteBytes(dir() / "small" / "a.txt", BytesOf("original"));
    fs::create_directories(out());
    ASSERT_EQ(Run({"pack", "-q", "small", archive().string()}).exitCode, 0);
    original_ = ReadBytes(archive());
    testdata::WriteAddonTree(dir() / "big" / "addon", 24u << 20, 5);
    WriteBytes(dir() / "big" / "zzz.bin", Bytes(1000, 'z'));
    WriteBytes(dir() / "other" / "b.txt", BytesOf("another writer"));
  }

  std::vector<std::string> OutNames() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(out())) {
      names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& name : OutNames()) {
      if (name != "mod.pbo" && name != "mod.pbo.bak") left.push_back(name);
    }
    return left;
  }
  bool HasTemporaryWithBytes() const {
    for (const auto& item : fs::directory_iterator(out())) {
      if (item.path().extension() == ".tmp" && fs::file_size(item.path()) > 0) return true;
    }
    return false;
  }
  void ExpectChainVerifies() {
    for (const fs::path& path : {archive(), fs::path(archive().string() + ".bak")}) {
      if (!fs::exists(path)) continue;
      const ToolRun verified = Run({"verify", "-q", path.string()});
      EXPECT_EQ(verified.exitCode, 0) << path << ": " << verified.err;
    }
  }
  void ExpectOriginalSurvives() {
    const bool asArchive = ReadBytes(archive()) == original_;
    const bool asBackup = fs::exists(archive().string() + ".bak") &&
                          ReadBytes(archive().string() + ".bak") == original_;
    EXPECT_TRUE(asArchive || asBackup);
  }

  Bytes original_;
};

TEST_F(ToolWritersTest, SecondWriterWhileTheFirstFailsLateLosesNothing) {
  SetUpFolders();
  auto first = Start({"pack", "-q", "-j", "1", "big", archive().string()}, "first");
  // The first writer holds the archive's lock from its start; once it writes, its walk
  // has measured every file.
  ASSERT_TRUE(WaitUntil([&] { return HasTemporaryWithBytes(); }));
  const ToolRun second = Run({"pack", "-q", "other", archive().string()});
  // The first has yet to read its last file: it changes its length under it.
  WriteBytes(dir() / "big" / "zzz.bin", Bytes(5000, 'z'));
  const ToolProcess::Ended firstRun = first->Wait();

  EXPECT_TRUE(firstRun.exited);
  EXPECT_NE(firstRun.code, 0);
  EXPECT_NE(firstRun.err.find("changed its length"), std::string::npos) << firstRun.err;
  EXPECT_NE(second.exitCode, 0);
  EXPECT_NE(second.err.find("another program is writing this archive"), std::string::npos)
      << second.err;
  EXPECT_EQ(ReadBytes(archive()), original_);
  EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
  ExpectOriginalSurvives();
  ExpectChainVerifies();

  // Once nobody writes, the next writer goes through: its archive, the original as backup.
  const ToolRun again = Run({"pack", "-q", "other", archive().string()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"mod.pbo", "mod.pbo.bak"}));
  EXPECT_EQ(ReadBytes(archive().string() + ".bak"), original_);
  ExpectChainVerifies();
}

TEST_F(ToolWritersTest, KilledWriterLeavesTheArchiveAndDoesNotBlockTheNext) {
  SetUpFolders();
  auto killed = Start({"pack", "-q", "-j", "1", "big", archive().string()}, "killed");
  ASSERT_TRUE(WaitUntil([&] { return HasTemporaryWithBytes(); }));
  killed->Signal(SIGKILL);
  EXPECT_EQ(killed->Wait().signal, SIGKILL);
  EXPECT_EQ(ReadBytes(archive()), original_);
  EXPECT_FALSE(fs::exists(archive().string() + ".bak"));
  const std::vector<std::string> fragments = Leftovers();

  const ToolRun next = Run({"pack", "-q", "other", archive().string()});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(ReadBytes(archive().string() + ".bak"), original_);
  ExpectChainVerifies();
  // The killed run's fragment is nobody's to remove: it stays as it was, beside the chain,
  // and its lock file was taken over and is gone.
  std::vector<std::string> expected = {"mod.pbo", "mod.pbo.bak"};
  for (const std::string& name : fragments) {
    if (name.ends_with(".tmp")) expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(OutNames(), expected);
  // And packing that folder into that archive takes in none of its own files, the
  // fragment included: there is nothing else to pack.
  WriteBytes(out() / "content.txt", BytesOf("content"));
  const ToolRun packedOut = Run({"pack", "-q", "out", "out/mod.pbo"});
  ASSERT_EQ(packedOut.exitCode, 0) << packedOut.err;
  const ToolRun listed = Run({"list", archive().string()});
  EXPECT_NE(listed.out.find("1 entries"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("content.txt"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace pbo::tooltest
