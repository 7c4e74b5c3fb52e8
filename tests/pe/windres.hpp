#pragma once
// The resource compiler of the MinGW tool chain, run by the native tests to check our
// resources against its own: it compiles resource scripts to .res files and turns .res
// files back into scripts. Absent in the Windows builds (their tests run under Wine) and
// where the program is not installed: available() is false and the tests skip.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "res_file.hpp"

namespace pbo::testdata {
class TempFolder;
}

namespace pbo::pe::testing {

class Windres {
 public:
  Windres();
  ~Windres();
  Windres(const Windres&) = delete;
  Windres& operator=(const Windres&) = delete;

  bool available() const noexcept;
  // Compiles a resource script (UTF-8) beside `files` (name, bytes); nothing when the
  // compiler refuses it.
  std::optional<Bytes> Compile(const std::string& script,
                               const std::vector<std::pair<std::string, Bytes>>& files = {});
  // A .res file turned back into a script; nothing when the compiler refuses the file.
  std::optional<std::string> Decompile(const Bytes& res);
  // A .res file read by the compiler and written again as a .res file.
  std::optional<Bytes> Rewrite(const Bytes& res);

 private:
  std::optional<Bytes> Run(const std::string& arguments, const std::string& output);
  std::string Path(const std::string& name) const;

#ifndef _WIN32
  std::unique_ptr<testdata::TempFolder> folder_;
#endif
};

}  // namespace pbo::pe::testing
