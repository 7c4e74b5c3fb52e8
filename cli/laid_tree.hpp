#pragma once
// The unpacked tree a patch's files are laid over. Each file's path takes the letter case
// of the items already there, so a patch file Config.cpp replaces config.cpp on a file
// system that tells the two apart, as it would on Windows. Every folder is listed once,
// on its first use, and the listing is kept up to date with the files written through
// this object: laying N files over a folder costs one listing, not N.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ops/status.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

class LaidTree {
 public:
  // `tree` is a folder path as the operations build them; nothing is read yet.
  LaidTree(FileSystem& fs, std::string tree);

  // The path in the tree that `name` ('\'-separated, relative) replaces: each component
  // as an item of that name is spelled in its folder (an exact match first, else the
  // first the listing gives whose name is the same letter case aside), or as given.
  std::string Resolve(std::string_view name);

  // Writes `size` bytes at `path` (a path Resolve gave), creating the folders on the way.
  // Writing goes through the file system's own calls, so each of their refusals (a file
  // where a folder must go, a folder where the file must go) is the result.
  Status Write(const std::string& path, const std::uint8_t* data, std::size_t size);

 private:
  // A folder's items: each name under its folded form, in listing order.
  using Listing = std::unordered_map<std::string, std::vector<std::string>>;

  Listing& ListingOf(const std::string& folder);
  // Records that `path` exists now, with every folder on its way, in the listings read.
  void Record(const std::string& path);

  FileSystem& fs_;
  std::string tree_;
  std::unordered_map<std::string, Listing> folders_;  // by the folder's path as built
};

// Writes `size` bytes at `path`, creating the folders on the way.
Status WriteIntoTree(FileSystem& fs, const std::string& path, const std::uint8_t* data,
                     std::size_t size);

}  // namespace pbo::tool
