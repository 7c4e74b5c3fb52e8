// lock_holder LOCKFILE HELD RELEASE: takes LOCKFILE as FileSystem::LockFile does, writes the
// file HELD once it holds it, and lets go (and ends, 0) once the file RELEASE appears, or
// when it is killed. Ends with 1 at once when another program holds the lock, 2 on any
// other failure. A test's "other program" for the lock, Windows side.

#include <windows.h>

#include <cstdio>
#include <memory>

#include "platform/win32/win32_file_system.hpp"

namespace {

// Only a test that never says "release" reaches it.
constexpr DWORD kWaitBoundMs = 10 * 60 * 1000;
constexpr DWORD kPollMs = 20;

bool Exists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lock_holder LOCKFILE HELD RELEASE\n");
    return 2;
  }
  pbo::win32::Win32FileSystem fs;
  std::unique_ptr<pbo::FileLock> lock;
  bool heldElsewhere = false;
  const pbo::IoResult locked = fs.LockFile(argv[1], lock, heldElsewhere);
  if (!locked) {
    std::fprintf(stderr, "lock_holder: %s\n", locked.reason.c_str());
    return heldElsewhere ? 1 : 2;
  }
  static const std::uint8_t kHeld[] = {'h', 'e', 'l', 'd'};
  if (!fs.WriteWholeFile(argv[2], kHeld, sizeof kHeld)) return 2;
  for (DWORD waited = 0; !Exists(argv[3]) && waited < kWaitBoundMs; waited += kPollMs) {
    Sleep(kPollMs);
  }
  return 0;
}
