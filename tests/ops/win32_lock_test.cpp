// The Win32 lock file between programs, under Wine: a second holder in another process is
// refused at once, the lock goes with a holder that is killed (its file is taken over),
// and releasing it removes the file. The other process is lock_holder.exe beside this one.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32/win32_file_system.hpp"

namespace {

namespace fs = std::filesystem;
using pbo::FileLock;
using pbo::win32::Win32FileSystem;

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path().string();
}

// lock_holder.exe holding `lockPath` in a process of its own.
class Holder {
 public:
  Holder(const fs::path& folder, const std::string& lockPath)
      : held_((folder / "held").string()), release_((folder / "release").string()) {
    std::string command = "\"" + ProgramFolder() + "\\lock_holder.exe\" \"" + lockPath + "\" \"" +
                          held_ + "\" \"" + release_ + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process_) == FALSE) {
      return;
    }
    CloseHandle(process_.hThread);
    started_ = true;
    // Only a holder that never gets the lock reaches the bound.
    for (int i = 0; i < 3000 && !fs::exists(held_); ++i) {
      if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0) break;
    }
  }
  ~Holder() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hProcess);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool held() const { return fs::exists(held_); }
  void Kill() {
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, INFINITE);
  }

 private:
  std::string held_;
  std::string release_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(Win32FileLock, RefusedWhileAnotherProgramHoldsItAndFreeOnceItsHolderIsKilled) {
  const fs::path folder =
      fs::temp_directory_path() / ("pbo-lock-test-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "mod.pbo.lock").string();
  Win32FileSystem files;
  std::unique_ptr<FileLock> lock;
  bool heldElsewhere = false;
  {
    Holder holder(folder, path);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(files.LockFile(path, lock, heldElsewhere));
    EXPECT_TRUE(heldElsewhere);
    EXPECT_EQ(lock, nullptr);
    holder.Kill();
  }
  // The killed holder's file is nobody's: taken over, and removed on release.
  ASSERT_TRUE(files.LockFile(path, lock, heldElsewhere));
  EXPECT_FALSE(heldElsewhere);
  // While this process holds it, a program that asks is refused.
  fs::remove(folder / "held");
  {
    Holder second(folder, path);
    EXPECT_FALSE(second.held());
  }
  lock.reset();
  EXPECT_FALSE(fs::exists(path));
  fs::remove_all(folder);
}

}  // namespace
