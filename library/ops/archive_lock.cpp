/*
 * Keeps two writers off one archive and notices when its content changes during the work. Take
 * locks a separate path derived from the archive's; Remember records length, last-write time and
 * either a digest or the open view; CheckUnchanged compares the file with that record, cheapest
 * test first. Without a Remember there is nothing to compare and the check passes.
 */
#include "archive_lock.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "archive_side_files.hpp"
#include "core/names.hpp"

namespace pbo {

namespace {

// `path` as its folder lists it (length and last-write time); false when it is not listed.
bool Listed(FileSystem& fs, const std::string& path, FolderItem& listed) {
  const std::string_view name = LastComponent(path);
  std::string folder(WithoutTrailingSeparator(path.substr(0, path.size() - name.size())));
  // Nothing is left in two cases: "a.pbo" has no folder part and is looked up in ".", while a path
  // whose folder part was only a separator gets that first character back.
  if (folder.empty()) folder = path.size() > name.size() ? path.substr(0, 1) : ".";
  std::vector<FolderItem> items;
  if (name.empty() || !fs.ListFolder(folder, items)) return false;
  bool found = false;
  for (FolderItem& item : items) {
    // An exact name wins at once. A match by SameName is only kept as a fallback, because the
    // exact one may come later in the listing.
    if (item.name == name) {
      listed = std::move(item);
      return true;
    }
    if (!found && SameName(item.name, name)) {
      listed = item;
      found = true;
    }
  }
  return found;
}

Status Changed(const std::string& archive, std::string why) {
  return Status::Failed(StatusCode::kArchiveChanged, archive, std::move(why));
}

}  // namespace

ArchiveLock::ArchiveLock(FileSystem& fs, std::string archive, std::size_t maxPathLength)
    : fs_(fs), archive_(std::move(archive)), maxPathLength_(maxPathLength) {}

Status ArchiveLock::Take() {
  const std::string lockPath = LockPathOf(archive_, maxPathLength_);
  if (lockPath.empty()) return Status::Failed(StatusCode::kPathTooLong, archive_);
  bool heldElsewhere = false;
  const IoResult locked = fs_.LockFile(lockPath, lock_, heldElsewhere);
  if (locked) return Status::Ok();
  return Status::Failed(heldElsewhere ? StatusCode::kArchiveBusy : StatusCode::kCannotCreateArchive,
                        archive_, locked.reason);
}

void ArchiveLock::Remember(const std::uint8_t* content, std::size_t size) {
  remembered_ = true;
  size_ = size;
  FolderItem listed;
  // 0 stands for an unknown time and makes CheckUnchanged skip the listing and go by content.
  lastWrite_ = Listed(fs_, archive_, listed) ? listed.lastWrite : 0;
  digest_ = ComputeSha1(content, size);
}

void ArchiveLock::Remember(std::unique_ptr<FileView> content) {
  remembered_ = true;
  size_ = content->size();
  FolderItem listed;
  lastWrite_ = Listed(fs_, archive_, listed) ? listed.lastWrite : 0;
  // Keeps the view instead of hashing it, so digest_ is not set here. CheckUnchanged uses the view
  // up, so another check needs a new Remember.
  held_ = std::move(content);
}

Status ArchiveLock::CheckUnchanged() {
  if (!remembered_) return Status::Ok();
  // Let go of on every way out: a held file would keep the archive from being moved aside.
  const std::unique_ptr<FileView> held = std::move(held_);
  // Length and time first: they tell most changes without reading anything.
  FolderItem listed;
  if (lastWrite_ != 0 && Listed(fs_, archive_, listed)) {
    if (listed.size != size_) return Changed(archive_, "its length changed");
    if (listed.lastWrite != lastWrite_) return Changed(archive_, "its last-write time changed");
  }
  std::unique_ptr<FileView> now;
  if (const IoResult read = fs_.ViewFile(archive_, now); !read) {
    // An archive that can no longer be read counts as changed.
    return Changed(archive_, read.reason);
  }
  // Needed even after the listing check, which may have been skipped; it also keeps the comparison
  // below from running past the end of the held view.
  if (now->size() != size_) return Changed(archive_, "its length changed");
  if (held) {
    if (!std::equal(now->data(), now->data() + now->size(), held->data())) {
      return Changed(archive_, "its content changed");
    }
    return Status::Ok();
  }
  if (ComputeSha1(now->data(), now->size()) != digest_) {
    return Changed(archive_, "its content changed");
  }
  return Status::Ok();
}

}  // namespace pbo
