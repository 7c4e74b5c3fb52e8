#pragma once
// A fresh folder in the system's temporary folder, removed with everything in it when the
// object goes (whatever cannot be removed stays).
//
// A run that is killed cannot remove its folder, and a patch's folder holds a whole
// unpacked archive. So each folder has an owner's mark beside it, `<folder>.lock`, a lock
// file (FileSystem::LockFile) that its run holds for as long as the folder lives and that
// the system lets go of when the run ends however it ends. Create first removes the
// folders of runs that are gone: those named with the same prefix and digits whose mark
// nobody holds. A folder without a mark is never touched: it is not one of ours.

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace pbo::tool {

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Removes what ended runs left (RemoveLeftoverTempFolders), then creates the folder
  // `namePrefix` and digits with its mark; false with `reason` set when it cannot.
  bool Create(FileSystem& fs, const std::string& namePrefix, std::string& reason);
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  std::unique_ptr<FileLock> mark_;  // let go of (and so removed) after the folder
};

// Removes from `base` the folders `namePrefix` and digits whose mark (`<folder>.lock`) is
// held by nobody, and such marks without their folder; returns how many folders went.
int RemoveLeftoverTempFolders(FileSystem& fs, const std::string& base,
                              const std::string& namePrefix);

}  // namespace pbo::tool
