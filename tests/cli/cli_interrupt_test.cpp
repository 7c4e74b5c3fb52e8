// SIGINT and SIGTERM sent to a running `pbo pack`, `pbo patch` and `pbo unpack` at several
// points of their work (found by watching the process and its files, not by waiting a
// fixed time): the tool exits 130 or 143, every archive is as it was (or, when the stop
// came after the new archive was complete, the new one verifies beside the old one as
// .bak), a folder unpacking created is gone, a folder that was there keeps the user's
// files, and no temporary file or folder is left anywhere.

#include <signal.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tool_process.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

using Names = std::set<std::string>;

struct StopSignal {
  int signal;
  int exitCode;
  const char* name;
};
constexpr StopSignal kSignals[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};

// The watchers below look at folders the tool is changing: a file may go between being
// listed and being looked at, which counts as not there.
Names NamesIn(const fs::path& folder) {
  Names names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

template <typename Visit>
void EachFileBelow(const fs::path& folder, Visit visit) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) visit(it->path());
  }
}

std::uintmax_t BytesBelow(const fs::path& folder) {
  std::uintmax_t total = 0;
  EachFileBelow(folder, [&](const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error) total += size;
  });
  return total;
}

std::size_t FilesBelow(const fs::path& folder) {
  std::size_t count = 0;
  EachFileBelow(folder, [&](const fs::path&) { ++count; });
  return count;
}

// Where in the work the signal is sent: each waits for something the work does.
struct Point {
  const char* name;
  // True once the point is reached; the process is given for the earliest point.
  std::function<bool(ToolProcess&)> reached;
};

class ToolInterruptTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(logs());
    // A large file first (the walk's order), compressed for a while, then many small
    // ones, so the archive grows in steps after it.
    WriteBytes(source() / "a_large.bin", SlowText(std::size_t{16} << 20, 1));
    for (int i = 0; i < 160; ++i) {
      WriteBytes(source() / "many" / ("f" + std::to_string(1000 + i) + ".txt"),
                 SlowText(std::size_t{48} << 10, static_cast<std::uint32_t>(i + 2)));
    }
  }

  fs::path source() const { return dir() / "mod"; }
  fs::path logs() const { return dir() / "logs"; }

  // Runs the tool, sends `signal` at `point`, and returns how it ended. A point never
  // reached before the tool ended fails the test: the fixture is too small.
  ToolProcess::Ended Interrupt(const std::vector<std::string>& args, const Point& point,
                               const StopSignal& signal) {
    ToolProcess tool(dir(), tmp(), logs(), args);
    const bool reached = tool.WaitUntil([&] { return point.reached(tool); });
    EXPECT_TRUE(reached) << "the tool ended before " << point.name;
    tool.Signal(signal.signal);
    return tool.Wait();
  }

  void ExpectStopped(const ToolProcess::Ended& ended, const StopSignal& signal,
                     const std::string& label) {
    EXPECT_TRUE(ended.exited) << label << ": ended by signal " << ended.signal;
    EXPECT_EQ(ended.code, signal.exitCode) << label << "\n" << ended.err;
    EXPECT_NE(ended.err.find("interrupted"), std::string::npos) << label << "\n" << ended.err;
    EXPECT_TRUE(fs::is_empty(tmp())) << label << ": temporary files left";
  }

  bool Verifies(const fs::path& archive) {
    const ToolRun run = Run({"verify", "-q", archive.string()});
    return run.exitCode == 0;
  }

  // The archive is byte for byte what it was and nothing else is beside it, or the stop
  // came once the new archive was complete: it verifies and the old one is its backup.
  void ExpectArchiveAsItWasOrComplete(const fs::path& archive, const Bytes& before,
                                      const std::string& label) {
    const fs::path folder = archive.parent_path();
    const std::string name = archive.filename().string();
    if (ReadBytes(archive) == before) {
      EXPECT_EQ(NamesIn(folder), (Names{name})) << label;
      return;
    }
    EXPECT_EQ(NamesIn(folder), (Names{name, name + ".bak"})) << label;
    EXPECT_TRUE(ReadBytes(archive.string() + ".bak") == before) << label;
    EXPECT_TRUE(Verifies(archive)) << label;
  }
};

// The earliest moment a stop can be handled: the tool has set its handlers.
Point Started() {
  return {"its handlers are set", [](ToolProcess& tool) { return tool.CatchesStopSignals(); }};
}

// Something in `folder` appeared, went or changed its size: the writer has begun.
Point FolderChanged(const fs::path& folder) {
  const Names names = NamesIn(folder);
  const std::uintmax_t bytes = BytesBelow(folder);
  return {"the destination changes", [folder, names, bytes](ToolProcess&) {
            return NamesIn(folder) != names || BytesBelow(folder) != bytes;
          }};
}

// The folder's files hold `grown` bytes more than at the start: blocks are being written.
Point FolderGrown(const fs::path& folder, std::uintmax_t grown) {
  const std::uintmax_t bytes = BytesBelow(folder);
  return {"the archive grows",
          [folder, bytes, grown](ToolProcess&) { return BytesBelow(folder) >= bytes + grown; }};
}

TEST_F(ToolInterruptTest, PackLeavesThePreviousArchiveAsItWas) {
  const fs::path out = dir() / "out";
  const fs::path archive = out / "mod.pbo";
  WriteBytes(dir() / "small" / "readme.txt", BytesOf("an earlier archive"));
  fs::create_directories(archive.parent_path());
  ASSERT_EQ(Run({"pack", "-q", "small", archive.string()}).exitCode, 0);
  const Bytes before = ReadBytes(archive);
  for (const StopSignal& signal : kSignals) {
    for (const auto& makePoint : std::vector<std::function<Point()>>{
             [] { return Started(); }, [&] { return FolderChanged(out); },
             [&] { return FolderGrown(out, std::uintmax_t{2} << 20); }}) {
      const Point point = makePoint();
      const std::string label = std::string(signal.name) + " when " + point.name;
      const ToolProcess::Ended ended =
          Interrupt({"pack", "-q", "mod", out.string()}, point, signal);
      ExpectStopped(ended, signal, label);
      ExpectArchiveAsItWasOrComplete(archive, before, label);
      // The next run starts from the archive as it was.
      fs::remove(archive.string() + ".bak");
      WriteBytes(archive, before);
    }
  }
}

TEST_F(ToolInterruptTest, PatchLeavesTheArchiveAndNoTemporaryFolder) {
  const fs::path out = dir() / "out";
  const fs::path archive = out / "mod.pbo";
  fs::create_directories(out);
  ASSERT_EQ(Run({"pack", "-q", "mod", out.string()}).exitCode, 0);
  const Bytes before = ReadBytes(archive);
  WriteBytes(dir() / "patch" / "many" / "f1000.txt", BytesOf("patched"));
  for (const StopSignal& signal : kSignals) {
    for (const auto& makePoint : std::vector<std::function<Point()>>{
             [] { return Started(); },
             [&] {
               // Unpacking into the temporary folder.
               return Point{"the temporary folder fills",
                            [&](ToolProcess&) { return FilesBelow(tmp()) > 0; }};
             },
             [&] { return FolderChanged(out); }}) {
      const Point point = makePoint();
      const std::string label = std::string(signal.name) + " when " + point.name;
      const ToolProcess::Ended ended =
          Interrupt({"patch", "-q", archive.string(), "patch"}, point, signal);
      ExpectStopped(ended, signal, label);
      ExpectArchiveAsItWasOrComplete(archive, before, label);
      fs::remove(archive.string() + ".bak");
      WriteBytes(archive, before);
    }
  }
}

TEST_F(ToolInterruptTest, UnpackRemovesTheFolderItCreatedAndKeepsOneThatWasThere) {
  ASSERT_EQ(Run({"pack", "-q", "mod", "mod.pbo"}).exitCode, 0);
  const auto tree = TreeContents(source());
  const std::map<std::string, Bytes> packed(tree.begin(), tree.end());
  const fs::path into = dir() / "into";
  const fs::path output = into / "mod";
  struct Case {
    bool folderThere;
    const char* name;
  };
  for (const Case& c : {Case{false, "a new folder"}, Case{true, "a folder that was there"}}) {
    for (const StopSignal& signal : kSignals) {
      for (const auto& makePoint : std::vector<std::function<Point()>>{
               [] { return Started(); }, [&] { return FolderChanged(into); },
               [&] {
                 return Point{"entries are written",
                              [&](ToolProcess&) { return FilesBelow(output) > 20; }};
               }}) {
        fs::remove_all(into);
        fs::create_directories(into);
        if (c.folderThere) WriteBytes(output / "mine.txt", BytesOf("the user's"));
        const Point point = makePoint();
        const std::string label = std::string(c.name) + ", " + signal.name + " when " + point.name;
        const ToolProcess::Ended ended =
            Interrupt({"unpack", "-q", "mod.pbo", into.string()}, point, signal);
        ExpectStopped(ended, signal, label);
        if (!c.folderThere) {
          EXPECT_TRUE(fs::is_empty(into)) << label;
          continue;
        }
        // The user's file stays; what was unpacked before the stop is whole.
        EXPECT_TRUE(ReadBytes(output / "mine.txt") == BytesOf("the user's")) << label;
        for (const auto& [name, content] : TreeContents(output)) {
          if (name == "mine.txt") continue;
          const auto original = packed.find(name);
          ASSERT_NE(original, packed.end()) << label << ": unexpected " << name;
          EXPECT_TRUE(content == original->second) << label << ": " << name << " not whole";
        }
      }
    }
  }
}

}  // namespace
}  // namespace pbo::tooltest
