#pragma once
// Free temporary names beside a file, for writing it whole before it takes the file's
// place: the file's path, '.', eight hex digits and ".tmp" (TemporaryPathOf).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/function_ref.hpp"
#include "platform/platform.hpp"

namespace pbo {

class TemporaryNames {
 public:
  // Where the names' tokens come from; by default one draw from the system's random
  // source and then its successors.
  using TokenSource = std::function<std::uint32_t()>;

  TemporaryNames(FileSystem& fs, std::string path, std::size_t maxPath, TokenSource tokens = {});

  // Calls `take` with free names until it succeeds, setting `taken` to that name. A name
  // already in use (a leftover of a killed run, or anybody's file) is passed over and left
  // alone; any other failure is the folder's and ends the attempts.
  IoResult Take(FunctionRef<IoResult(const std::string& name)> take, std::string& taken);

 private:
  std::uint32_t NextToken();

  FileSystem& fs_;
  std::string path_;
  std::size_t maxPath_;
  TokenSource tokens_;
};

}  // namespace pbo
