/*
 * Walks a folder tree depth-first and hands each file that passes the filters to a callback.
 * Collect lists one folder and calls itself for sub-folders, carrying down both the path on disk
 * and the name relative to the root. A failed listing or callback status returns through every
 * level and ends the walk.
 */
#include "folder_walk.hpp"

#include <algorithm>
#include <vector>

#include "archive_side_files.hpp"
#include "core/names.hpp"
#include "paths.hpp"

namespace pbo {

namespace {

class Walk {
 public:
  Walk(FileSystem& fs, const WalkOptions& options, FunctionRef<Status(const WalkedFile&)> visit)
      : fs_(fs), options_(options), visit_(visit) {}

  Status Collect(const std::string& folder, const std::string& prefix) {
    std::vector<FolderItem> items;
    const IoResult listed = fs_.ListFolder(folder, items);
    if (!listed) return Status::Failed(StatusCode::kCannotListFolder, folder, listed.reason);
    if (options_.sortItems) {
      std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) {
        return ListedBefore(a.name, b.name);
      });
    }
    for (const FolderItem& item : items) {
      if (item.name.empty() || item.name == "." || item.name == "..") continue;
      WalkedFile file;
      file.path = folder + '\\' + item.name;
      // The prefix is empty only at the root: for root C:\src, b.txt inside folder a gets the name
      // a\b.txt and the path C:\src\a\b.txt.
      file.name = prefix.empty() ? item.name : prefix + '\\' + item.name;
      // Asked before LeftOut, so an excluded link or device is not reported to onSkipped.
      if (options_.exclude && options_.exclude(file.name, item.isFolder)) continue;
      if (const StatusCode left = LeftOut(item); left != StatusCode::kOk) {
        if (options_.onSkipped) options_.onSkipped(Status::Failed(left, file.path));
        continue;
      }
      Status status;
      if (item.isFolder) {
        status = Collect(file.path, file.name);
      } else if (!IsOwnOutput(file.path)) {
        file.size = item.size;
        file.lastWrite = item.lastWrite;
        status = visit_(file);
      }
      if (!status) return status;
    }
    return Status::Ok();
  }

 private:
  // Why an item is not packed, or kOk.
  StatusCode LeftOut(const FolderItem& item) const {
    if (item.isLink) {
      if (item.isFolder) return StatusCode::kLinkNotPacked;
      if (!options_.followFileLinks) {
        return item.kind == ItemKind::kDangling ? StatusCode::kDanglingLinkNotPacked
                                                : StatusCode::kLinkNotPacked;
      }
    }
    // A followed file link gets this far too, so one of kind kSpecial is still left out.
    if (item.kind == ItemKind::kSpecial) return StatusCode::kSpecialNotPacked;
    return StatusCode::kOk;
  }

  // The archive being replaced, its backups, its lock and temporary files (of this pack,
  // or left by a killed one), met when the destination lies inside the source: they are
  // the pack's own files, not content.
  bool IsOwnOutput(const std::string& path) const {
    return !options_.ownOutput.empty() && IsArchiveOrSideFile(options_.ownOutput, path);
  }

  FileSystem& fs_;
  // Held by reference, so the options must outlive the walk; WalkFolder's temporary Walk ends
  // within the call.
  const WalkOptions& options_;
  FunctionRef<Status(const WalkedFile&)> visit_;
};

}  // namespace

Status WalkFolder(FileSystem& fs, const std::string& root, const WalkOptions& options,
                  FunctionRef<Status(const WalkedFile& file)> visit) {
  // Collect puts its own separator before each item, so one left on the root would be doubled in
  // every path.
  return Walk(fs, options, visit).Collect(std::string(WithoutTrailingSeparator(root)), {});
}

}  // namespace pbo
