/*
 * Runs the external resource compiler on files in a temporary folder, passing bytes in and out
 * through fixed file names. The public operations write their input there and leave the command
 * itself to Run, which returns the output file's bytes or nothing. In Windows builds the platform
 * half is replaced by stubs that are never available, so the shared operations at the end return
 * nothing before touching a file.
 */
#include "windres.hpp"

#include <cstdlib>

#ifndef _WIN32
#include "temp_folder.hpp"
#endif

namespace pbo::pe::testing {

#ifdef _WIN32

Windres::Windres() = default;
Windres::~Windres() = default;
bool Windres::available() const noexcept {
  return false;
}
std::optional<Bytes> Windres::Run(const std::string&, const std::string&) {
  return std::nullopt;
}
std::string Windres::Path(const std::string& name) const {
  return name;
}

#else

// An empty program path leaves the folder unset, and that alone is what available() tests.
Windres::Windres() {
  if (std::string(PBO_TEST_WINDRES).empty()) {
    return;
  }
  folder_ = std::make_unique<testdata::TempFolder>("pbo-windres-");
}

// Defined here because deleting the folder needs the complete TempFolder type, which the header
// only declares.
Windres::~Windres() = default;

bool Windres::available() const noexcept {
  return folder_ != nullptr;
}

std::string Windres::Path(const std::string& name) const {
  return *folder_ / name;
}

std::optional<Bytes> Windres::Run(const std::string& arguments, const std::string& output) {
  if (!available()) {
    return std::nullopt;
  }
  // Without this, a run that succeeds but writes nothing could return the output of an earlier
  // one.
  std::remove(Path(output).c_str());
  // The folder's name is made of safe characters only (see TempFolder), so the command
  // needs no quoting beyond the single quotes around paths.
  const std::string command = "cd '" + folder_->path() + "' && '" PBO_TEST_WINDRES "' " +
                              arguments + " 2>'" + Path("windres.log") + "'";
  if (std::system(command.c_str()) != 0) {
    return std::nullopt;
  }
  return ReadFileBytes(Path(output));
}

#endif

std::optional<Bytes> Windres::Compile(const std::string& script,
                                      const std::vector<std::pair<std::string, Bytes>>& files) {
  if (!available()) {
    return std::nullopt;
  }
  // Written into the folder the compiler runs in, so the script can refer to them by bare name.
  // The script is written last as in.rc, a name the files must therefore not use.
  for (const auto& [name, bytes] : files) {
    if (!WriteFileBytes(Path(name), bytes)) {
      return std::nullopt;
    }
  }
  const Bytes text(script.begin(), script.end());
  if (!WriteFileBytes(Path("in.rc"), text)) {
    return std::nullopt;
  }
  return Run("-c 65001 -i in.rc -O res -o out.res", "out.res");
}

std::optional<std::string> Windres::Decompile(const Bytes& res) {
  // The availability test has to come first: without a compiler there is no folder for Path to
  // build on.
  if (!available() || !WriteFileBytes(Path("in.res"), res)) {
    return std::nullopt;
  }
  const auto text = Run("-i in.res -O rc -o out.rc", "out.rc");
  return text ? std::optional(std::string(text->begin(), text->end())) : std::nullopt;
}

std::optional<Bytes> Windres::Rewrite(const Bytes& res) {
  if (!available() || !WriteFileBytes(Path("in.res"), res)) {
    return std::nullopt;
  }
  return Run("-i in.res -O res -o out.res", "out.res");
}

}  // namespace pbo::pe::testing
