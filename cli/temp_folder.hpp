#pragma once
// A fresh folder in the system's temporary folder, removed with everything in it when the
// object goes (whatever cannot be removed stays).

#include <string>

namespace pbo::tool {

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Creates the folder; false with `reason` set when it cannot.
  bool Create(const std::string& namePrefix, std::string& reason);
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace pbo::tool
