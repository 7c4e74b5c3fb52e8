// What the tool writes never takes the place of what it reads, under any name that leads
// to it, and never lands on what is not a regular file: each refusal is one line naming the
// output, exit code 1, and every file, link, pipe and device node is left as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "patch_project_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Everything below `root` as it is on disk, links and special files themselves (never what
// they lead to): the kind, and a file's bytes or a link's target.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> items;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    const fs::path relative = item.path().lexically_relative(root);
    const fs::file_status status = fs::symlink_status(item.path());
    std::string what = std::to_string(static_cast<int>(status.type())) + ":";
    if (fs::is_symlink(status)) {
      what += fs::read_symlink(item.path()).string();
    } else if (fs::is_regular_file(status)) {
      const Bytes content = ReadBytes(item.path());
      what.append(content.begin(), content.end());
    } else if (fs::is_character_file(status) || fs::is_block_file(status)) {
      struct stat info {};
      if (::lstat(item.path().c_str(), &info) == 0) what += std::to_string(info.st_rdev);
    }
    items[relative.generic_string()] = what;
  }
  return items;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A character device of the test's own making inside its own folder (the numbers of the
// null device, so that nothing is harmed should a fault write to it); false when this
// process may not make one.
bool MakeDeviceNode(const fs::path& path) {
  return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

void MakePipe(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// One output a command must refuse: what the row makes first, the output as given on the
// command line, and what the one error line must say after "pbo: OUTPUT: ".
struct Refused {
  const char* what;
  std::function<void(const fs::path& work)> prepare;  // may be empty
  std::string output;                                 // relative to the test's folder
  std::string message;
  bool needsDeviceNode = false;
};

void PrintTo(const Refused& row, std::ostream* out) {
  *out << row.what;
}

// Runs `args` and checks the refusal: one line naming the output, exit 1, nothing below
// work/ changed (the device node and the pipe among it still what they were).
class ToolOutputTest : public ToolTest, public ::testing::WithParamInterface<Refused> {
 protected:
  fs::path work() const { return dir() / "work"; }

  void Prepare(const Refused& row) {
    fs::create_directories(work());
    if (row.needsDeviceNode && !MakeDeviceNode(work() / "device")) {
      GTEST_SKIP() << "making a device node takes root";
    }
    if (row.prepare) row.prepare(work());
  }

  void ExpectRefused(const Refused& row, const std::vector<std::string>& args) {
    const std::map<std::string, std::string> before = Snapshot(work());
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("pbo: " + row.output + ": " + row.message), std::string::npos)
        << run.err;
    EXPECT_TRUE(Snapshot(work()) == before) << "something below work/ changed";
  }
};

// make-patch: the project in work/, the template beside it (never read: the output is
// refused first).
const Refused kMakePatchOutputs[] = {
    {"the project file", {}, "work/project.toml", "is the project file"},
    {"the project file spelled otherwise", {}, "work/patch/../project.toml", "is the project file"},
    {"the template", {}, "work/runner.exe", "is the runner template"},
    {"the description", {}, "work/description.txt", "is the description description.txt"},
    {"the banner", {}, "work/banner.bmp", "is the banner banner.bmp"},
    {"the icon", {}, "work/patch.ico", "is the icon patch.ico"},
    {"a patch file",
     {},
     "work/patch/Torvik/config.cpp",
     "is inside the folder patch/Torvik (target 1: files)"},
    {"a new file in a patch folder",
     {},
     "work/patch/Brenna/runner.exe",
     "is inside the folder patch/Brenna (target 2: files)"},
    {"a link to the project file",
     [](const fs::path& w) { fs::create_symlink("project.toml", w / "link.exe"); }, "work/link.exe",
     "is the project file"},
    {"a link to a patch file",
     [](const fs::path& w) { fs::create_symlink("patch/Torvik/data/new.txt", w / "link.exe"); },
     "work/link.exe", "is inside the folder patch/Torvik (target 1: files)"},
    {"a hard link to a patch file",
     [](const fs::path& w) {
       fs::create_hard_link(w / "patch" / "Brenna" / "Scripts" / "init.sqf", w / "hard.exe");
     },
     "work/hard.exe", "is inside the folder patch/Brenna (target 2: files)"},
    {"a hard link to the banner",
     [](const fs::path& w) { fs::create_hard_link(w / "banner.bmp", w / "hard.exe"); },
     "work/hard.exe", "is the banner banner.bmp"},
    {"a folder", [](const fs::path& w) { fs::create_directories(w / "out.exe"); }, "work/out.exe",
     "is a folder, not a file"},
    {"a pipe", [](const fs::path& w) { MakePipe(w / "pipe.exe"); }, "work/pipe.exe",
     "is a device, pipe or socket, not a file"},
    {"a link to a pipe",
     [](const fs::path& w) {
       MakePipe(w / "pipe");
       fs::create_symlink("pipe", w / "link.exe");
     },
     "work/link.exe", "is a device, pipe or socket, not a file"},
    {"a device node", {}, "work/device", "is a device, pipe or socket, not a file", true},
};

class ToolMakePatchOutputTest : public ToolOutputTest {};

TEST_P(ToolMakePatchOutputTest, IsRefusedAndNothingIsTouched) {
  const Refused& row = GetParam();
  PatchProjectFiles project;
  project.WriteTo(work());
  WriteBytes(work() / "runner.exe", BytesOf("MZ: a template, never read here"));
  Prepare(row);
  if (IsSkipped()) return;
  ExpectRefused(
      row, {"make-patch", "work/project.toml", "-o", row.output, "--template", "work/runner.exe"});
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolMakePatchOutputTest, ::testing::ValuesIn(kMakePatchOutputs));

// pack: the folder work/mod; the destination as given.
const Refused kPackOutputs[] = {
    {"a pipe", [](const fs::path& w) { MakePipe(w / "out.pbo"); }, "work/out.pbo",
     "is a device, pipe or socket, not a file"},
    {"a device node", [](const fs::path& w) { fs::rename(w / "device", w / "out.pbo"); },
     "work/out.pbo", "is a device, pipe or socket, not a file", true},
    {"a folder at the archive's name",
     [](const fs::path& w) { fs::create_directories(w / "dist" / "mod.pbo"); }, "work/dist/mod.pbo",
     "is a folder, not a file"},
    {"a link to a file being packed",
     [](const fs::path& w) { fs::create_symlink("mod/data.pbo", w / "out.pbo"); }, "work/out.pbo",
     "is a link to a file inside the folder being packed"},
};

class ToolPackOutputTest : public ToolOutputTest {};

TEST_P(ToolPackOutputTest, IsRefusedAndNothingIsTouched) {
  const Refused& row = GetParam();
  WriteBytes(work() / "mod" / "config.cpp", BytesOf("class CfgPatches {};"));
  WriteBytes(work() / "mod" / "data.pbo", BytesOf("an archive inside the addon"));
  Prepare(row);
  if (IsSkipped()) return;
  // A folder given as the destination names the archive inside it.
  const std::string destination =
      row.output == "work/dist/mod.pbo" ? std::string("work/dist") : row.output;
  ExpectRefused(row, {"pack", "-q", "work/mod", destination});
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolPackOutputTest, ::testing::ValuesIn(kPackOutputs));

// unpack: work/x/x.pbo holds the entries x.pbo and a.txt; each row unpacks it somewhere.
struct UnpackRow {
  Refused refused;
  std::vector<std::string> args;
};

void PrintTo(const UnpackRow& row, std::ostream* out) {
  *out << row.refused.what;
}

const UnpackRow kUnpackOutputs[] = {
    {{"the archive being read, as an entry",
      {},
      "work/x/x.pbo",
      "entry x.pbo would be written over the archive being read"},
     {"unpack", "-q", "work/x/x.pbo", "work"}},
    {{"the archive being read, through a link to its folder",
      [](const fs::path& w) { fs::create_directory_symlink("x", w / "y"); }, "work/y/x.pbo",
      "entry x.pbo would be written over the archive being read"},
     {"unpack", "-q", "work/y/x.pbo", "work"}},
    {{"a pipe at the output folder's name",
      [](const fs::path& w) {
        fs::create_directories(w / "x" / "out");
        MakePipe(w / "x" / "out" / "x");
      },
      "work/x/out/x", "is a device, pipe or socket, not a folder to unpack into"},
     {"unpack", "-q", "work/x/x.pbo", "work/x/out"}},
    {{"a file at the output folder's name",
      [](const fs::path& w) { WriteBytes(w / "x" / "out" / "x", BytesOf("kept")); }, "work/x/out/x",
      "is a file, not a folder to unpack into"},
     {"unpack", "-q", "work/x/x.pbo", "work/x/out"}},
    {{"a device node at the output folder's name",
      [](const fs::path& w) {
        fs::create_directories(w / "x" / "dev");
        fs::rename(w / "device", w / "x" / "dev" / "x");
      },
      "work/x/dev/x", "is a device, pipe or socket, not a folder to unpack into", true},
     {"unpack", "-q", "work/x/x.pbo", "work/x/dev"}},
};

class ToolUnpackOutputTest : public ToolTest, public ::testing::WithParamInterface<UnpackRow> {};

TEST_P(ToolUnpackOutputTest, IsRefusedAndNothingIsTouched) {
  const UnpackRow& row = GetParam();
  ArchiveLayout layout;
  layout.entries = {StoredEntry("x.pbo", BytesOf("not the archive")),
                    StoredEntry("a.txt", BytesOf("a"))};
  const fs::path work = dir() / "work";
  WriteBytes(work / "x" / "x.pbo", AssembleArchive(layout));
  if (row.refused.needsDeviceNode && !MakeDeviceNode(work / "device")) {
    GTEST_SKIP() << "making a device node takes root";
  }
  if (row.refused.prepare) row.refused.prepare(work);
  const std::map<std::string, std::string> before = Snapshot(work);
  const ToolRun run = Run(row.args);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Lines(run.err), 1u) << run.err;
  EXPECT_NE(run.err.find("pbo: " + row.refused.output + ": " + row.refused.message),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(Snapshot(work) == before) << "something below work/ changed";
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolUnpackOutputTest, ::testing::ValuesIn(kUnpackOutputs));

// An archive named on the command line that is a folder is named as one by every command
// that reads an archive.
class ToolArchiveArgumentTest : public ToolTest {};

TEST_F(ToolArchiveArgumentTest, AFolderGivenAsAnArchiveIsNamedAsOne) {
  fs::create_directories(dir() / "addon.pbo" / "inside");
  fs::create_directories(dir() / "patch");
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("x"));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "addon.pbo"},
                                               {"list", "--json", "addon.pbo"},
                                               {"verify", "addon.pbo"},
                                               {"unpack", "addon.pbo", "out"},
                                               {"unpack", "addon.pbo", "--stdout", "config.cpp"},
                                               {"patch", "addon.pbo", "patch"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "pbo: addon.pbo: is a folder, not an archive\n");
    EXPECT_TRUE(fs::is_directory(dir() / "addon.pbo" / "inside"));
    EXPECT_FALSE(fs::exists(dir() / "out"));
  }
}

}  // namespace
}  // namespace pbo::tooltest
