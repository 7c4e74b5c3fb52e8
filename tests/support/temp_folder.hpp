#pragma once
// A fresh folder under the system's temporary folder for one test (or one fuzz input),
// removed with everything in it at the end, folders a test left without permissions
// included.

#include <string>

namespace pbo::testdata {

class TempFolder {
 public:
  // `prefix` starts the folder's name, so leftovers show whose they are.
  explicit TempFolder(const std::string& prefix = "pbo-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const noexcept { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

}  // namespace pbo::testdata
