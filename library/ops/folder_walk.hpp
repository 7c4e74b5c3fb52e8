#pragma once
// The one walk over a folder tree that packing and patching share.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/function_ref.hpp"
#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

struct WalkedFile {
  std::string name;  // relative to the root, '\'-separated: the entry's name
  std::string path;  // the root, '\' and the name: where to read it
  std::uint64_t size = 0;
  FileTime lastWrite = 0;
};

struct WalkOptions {
  // Files and folders to leave out, by name; a folder left out is not entered.
  std::function<bool(std::string_view name, bool isFolder)> exclude;
  // Each folder's items in the order of ListedBefore instead of the system's.
  bool sortItems = false;
  // A file to leave out together with its backup, lock and temporary files (see
  // archive_side_files.hpp): the archive a pack writes inside the folder it packs.
  std::string ownOutput;
  // Pack a link to a file as the file it leads to (the library's rule), or leave every
  // link out: a link may lead out of the tree, to what its owner never meant to pack.
  bool followFileLinks = true;
  // Told of every item left out that was not asked to be (a link, a pipe, socket or
  // device), with one of the "not packed" codes and the item's path.
  std::function<void(const Status& skipped)> onSkipped;
};

// Calls `visit` for every file below `root`, hidden, system and read-only ones too, in
// the order of the system's enumeration (or ListedBefore), a sub-folder's files at the
// sub-folder's place. A linked folder is not walked into (it may lead back up the tree or
// out of it); a linked file counts as the file it leads to, or is left out (see
// followFileLinks). Pipes, sockets and devices are left out and never opened: they hold
// no file's content, and opening a pipe waits for a writer. Stops at the first failure,
// its own or one `visit` returns.
Status WalkFolder(FileSystem& fs, const std::string& root, const WalkOptions& options,
                  FunctionRef<Status(const WalkedFile& file)> visit);

}  // namespace pbo
