// Inputs that are no regular file, or far larger than their command ever reads: each is
// refused with one line before a byte of it is read. A pipe is never waited on (its open
// would block until a writer came, deaf to Ctrl-C), and a huge file, even a sparse one
// that costs no disk, never costs memory.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apply_test_support.hpp"
#include "cli/apply_payload.hpp"
#include "hooked_file_system.hpp"
#include "maker/payload_loader.hpp"
#include "maker/project.hpp"
#include "patch_project_fixture.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Only a tool that hangs comes near it: the guard kills it so the test fails instead of
// holding up the whole run. No test here depends on how long anything takes.
constexpr auto kHangGuard = std::chrono::seconds(15);
// The most memory a run may hold: what this process held before (a child's peak counts
// its parent's from before the exec) and 100 MB, far above what the tool needs for these
// runs (sanitizers included), far below the gigabytes the refused files hold.
long MostResidentKb() {
  struct rusage own {};
  ::getrusage(RUSAGE_SELF, &own);
  return own.ru_maxrss + 100 * 1024;
}
constexpr std::size_t npos = std::string::npos;
// Past an archive's bound of 2 GiB; the other inputs' bounds are far lower.
constexpr off_t kHugeArchiveBytes = off_t{3} << 30;
constexpr off_t kHugeBytes = off_t{2} << 30;

struct GuardedRun {
  bool hung = false;
  int exitCode = -1;
  std::string err;
  long maxResidentKb = 0;
};

class BoundedInputTest : public ToolTest {
 protected:
  GuardedRun RunGuarded(const std::vector<std::string>& args, const std::string& name) const {
    const std::unique_ptr<ToolProcess> tool = Start(args, name);
    const auto bound = std::chrono::steady_clock::now() + kHangGuard;
    while (tool->Running() && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    GuardedRun run;
    if (tool->Running()) {
      run.hung = true;
      tool->Signal(SIGKILL);
    }
    const ToolProcess::Ended ended = tool->Wait();
    run.exitCode = ended.exited ? ended.code : -1;
    run.err = ended.err;
    run.maxResidentKb = ended.maxResidentKb;
    return run;
  }

  // A named pipe of the test's own, which nobody ever writes.
  void MakePipe(const fs::path& path) const {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }

  // `path` as a link to a sparse file of `size` bytes beside it: no disk is used, and a
  // tool that reads it whole reads gigabytes of zeros.
  void MakeHugeLink(const fs::path& path, off_t size = kHugeBytes) const {
    const fs::path sparse = dir() / ("sparse-" + path.filename().string());
    WriteBytes(sparse, {});
    ASSERT_EQ(::truncate(sparse.c_str(), size), 0);
    fs::remove(path);
    fs::create_symlink(sparse, path);
  }
};

// The commands that open an archive, with `{}` where it goes.
const std::vector<std::vector<std::string>> kArchiveCommands = {
    {"list", "{}"},
    {"list", "--json", "{}"},
    {"verify", "{}"},
    {"unpack", "{}", "out"},
    {"unpack", "{}", "--stdout", "config.cpp"},
    {"patch", "{}", "patch"},
};

std::vector<std::string> With(const std::vector<std::string>& command, const std::string& archive) {
  std::vector<std::string> args;
  for (const std::string& arg : command) args.push_back(arg == "{}" ? archive : arg);
  return args;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

TEST_F(BoundedInputTest, AnArchiveThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class X {};"));
  MakePipe(dir() / "pipe.pbo");
  fs::create_directories(dir() / "folder.pbo");
  MakeHugeLink(dir() / "huge.pbo", kHugeArchiveBytes);
  struct Input {
    const char* name;
    std::vector<std::string> messages;  // one of them, after the name
  };
  const Input inputs[] = {{"pipe.pbo", {"not a regular file"}},
                          {"folder.pbo", {"is a folder, not an archive"}},
                          {"huge.pbo", {"larger than 2 GiB, the most an archive holds"}}};
  for (const Input& input : inputs) {
    for (const std::vector<std::string>& command : kArchiveCommands) {
      const std::vector<std::string> args = With(command, input.name);
      SCOPED_TRACE(Joined(args));
      const GuardedRun run = RunGuarded(args, "archive");
      EXPECT_FALSE(run.hung) << "the tool waited on its input";
      if (run.hung) continue;
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find(std::string("pbo: ") + input.name + ": "), std::string::npos)
          << run.err;
      EXPECT_TRUE(std::any_of(input.messages.begin(), input.messages.end(),
                              [&](const std::string& m) { return run.err.find(m) != npos; }))
          << run.err;
      EXPECT_LT(run.maxResidentKb, MostResidentKb());
    }
  }
  EXPECT_FALSE(fs::exists(dir() / "out"));
  EXPECT_FALSE(fs::exists(dir() / "huge.pbo.bak"));
}

// One file of a make-patch run replaced, after the project is written, by a pipe or a
// link to a huge file.
struct BadFile {
  const char* what;
  const char* file;     // below the project's folder
  bool pipe;            // else a huge file
  std::string message;  // on standard error
};

const BadFile kBadFiles[] = {
    {"a pipe as banner", "banner.bmp", true, "banner: banner.bmp: not a regular file"},
    {"a pipe as description", "description.txt", true,
     "description: description.txt: not a regular file"},
    {"a pipe as icon", "patch.ico", true, "icon: patch.ico: not a regular file"},
    {"a pipe as project file", "project.toml", true, "project.toml: not a regular file"},
    {"a pipe as template", "runner.exe", true, "runner.exe: not a regular file"},
    {"a pipe among the patch files", "patch/Torvik/data/pipe.txt", true,
     "pipe.txt: a link or a special file, which a patch never carries"},
    {"a huge banner", "banner.bmp", false, "banner: banner.bmp: larger than 16384 KB"},
    {"a huge description", "description.txt", false,
     "description: description.txt: larger than 1024 KB"},
    {"a huge icon", "patch.ico", false, "icon: patch.ico: larger than 16384 KB"},
    {"a huge project file", "project.toml", false,
     "project.toml: larger than 1 MB; not a project file"},
    {"a huge template", "runner.exe", false,
     "runner.exe: larger than 1 GiB; not a runner template"},
};

TEST_F(BoundedInputTest, AMakePatchInputThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
  for (const BadFile& row : kBadFiles) {
    SCOPED_TRACE(row.what);
    const fs::path project = dir() / "rows" / row.what;
    PatchProjectFiles files;
    files.WriteTo(project);
    if (row.pipe) {
      MakePipe(project / row.file);
    } else {
      MakeHugeLink(project / row.file);
    }
    const GuardedRun run =
        RunGuarded({"make-patch", (project / "project.toml").string(), "--template",
                    (project / "runner.exe").string(), "-o", (project / "out.exe").string()},
                   "make-patch");
    EXPECT_FALSE(run.hung) << "the tool waited on its input";
    if (run.hung) continue;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_LT(run.maxResidentKb, MostResidentKb());
    EXPECT_FALSE(fs::exists(project / "out.exe"));
  }
}

// `pbo apply` on a payload, in this process: a hang would hold up the test itself, so each
// run goes in a child of its own that an alarm ends.
using BoundedApplyTest = ApplyTest;

TEST_F(BoundedApplyTest, ATargetArchiveThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
  const fs::path archive = Game("Torvik.pbo");
  const auto makePipe = [&] {
    fs::remove(archive);
    return ::mkfifo(archive.c_str(), 0600) == 0;
  };
  const auto makeHuge = [&] {
    const fs::path sparse = dir() / "sparse.data";
    WriteBytes(sparse, {});
    fs::remove(archive);
    fs::create_symlink(sparse, archive);
    return ::truncate(sparse.c_str(), kHugeArchiveBytes) == 0;
  };
  struct Input {
    const char* what;
    std::function<bool()> make;
    const char* message;
  };
  const Input inputs[] = {
      {"a pipe", makePipe, "Torvik.pbo: not a regular file"},
      {"a huge file", makeHuge, "Torvik.pbo: larger than 2 GiB, the most an archive holds"}};
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.what);
    ASSERT_TRUE(input.make());
    EXPECT_EXIT(
        {
          ::alarm(15);  // the hang guard: a run that waits on its input is ended by SIGALRM
          tool::ApplyOptions options;
          options.archives = {archive.string()};
          options.jobs = 2;
          std::_Exit(tool::ApplyPayload(TwoTargets(), options));
        },
        ::testing::ExitedWithCode(1), input.message);
  }
}

// A patch file swapped for a pipe between the folder's listing and its reading: the kind
// is that of the file opened, so it is refused then, unread.
TEST_F(BoundedInputTest, APatchFileThatBecameAPipeAfterItsListingIsRefusedUnread) {
  PatchProjectFiles files;
  files.WriteTo(dir());
  MakePipe(dir() / "patch" / "Torvik" / "data" / "pipe.txt");
  std::vector<maker::ProjectProblem> problems;
  const std::optional<maker::PatchProject> project =
      maker::ParseProject(files.ProjectText(), problems);
  ASSERT_TRUE(project.has_value());
  HookedFileSystem swapped;
  swapped.afterList = [](std::vector<FolderItem>& items) {
    for (FolderItem& item : items) {
      if (item.kind == ItemKind::kSpecial) item.kind = ItemKind::kFile;
    }
  };
  EXPECT_EXIT(
      {
        ::alarm(15);  // the hang guard: a load that waits on the pipe is ended by SIGALRM
        std::vector<maker::ProjectProblem> found;
        const bool loaded =
            maker::LoadPayload(swapped, *project, dir().string(), {}, found).has_value();
        for (const maker::ProjectProblem& problem : found) {
          std::fprintf(stderr, "%s: %s\n", problem.field.c_str(), problem.message.c_str());
        }
        std::_Exit(loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(1),
      "target 1: files: patch/Torvik/data/pipe.txt: not a regular file");
}

}  // namespace
}  // namespace pbo::tooltest
