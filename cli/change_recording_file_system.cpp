/*
 * Forwards file operations to an inner file system and remembers which paths inside one tree they
 * touch. The overrides that change a file call Note before forwarding, and a folder opened for
 * writing comes back wrapped so that its writes reach Note too. Note keeps a folded name relative
 * to the tree, or sets a flag that covers everything, and MayHaveChanged compares entry names with
 * both. Marks are added and never withdrawn, even when the forwarded call fails.
 */
#include "change_recording_file_system.hpp"

#include <algorithm>
#include <utility>

#include "core/names.hpp"
#include "ops/paths.hpp"

namespace pbo::tool {

namespace {

// `name` folded, with '\' between its components and none at either end.
std::string Key(std::string_view name) {
  std::string key = FoldedName(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (!key.empty() && key.back() == '\\') key.pop_back();
  // A key made only of separators is already empty here, so npos means there is no name left.
  const std::size_t first = key.find_first_not_of('\\');
  return first == std::string::npos ? std::string() : key.substr(first);
}

// An OutputFolder whose writes are noted by the path they reach.
class RecordedFolder final : public OutputFolder {
 public:
  RecordedFolder(ChangeRecordingFileSystem& owner, std::string path,
                 std::unique_ptr<OutputFolder> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}
  IoResult WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size,
                     FileTime lastWrite, bool& linkOnTheWay) override {
    owner_.Note(JoinPath(path_, name));
    return inner_->WriteFile(name, data, size, lastWrite, linkOnTheWay);
  }

 private:
  // Held by reference: the folder handed out must not outlive the file system that records for it.
  ChangeRecordingFileSystem& owner_;
  std::string path_;
  std::unique_ptr<OutputFolder> inner_;
};

}  // namespace

ChangeRecordingFileSystem::ChangeRecordingFileSystem(FileSystem& inner, std::string tree)
    : ForwardingFileSystem(inner), tree_(WithoutTrailingSeparator(tree)) {}

void ChangeRecordingFileSystem::Note(std::string_view path) {
  const std::string trimmed(WithoutTrailingSeparator(path));
  // The length test comes first so that the prefix has the tree's full length. With the tree
  // "out/mod" (7 characters), "out/mod/a.txt" matches on its first 7, has a separator at index 7
  // and is noted as "a.txt"; "out/mod2" has '2' there and is ignored.
  if (trimmed.size() < tree_.size() || Key(trimmed.substr(0, tree_.size())) != Key(tree_)) {
    // A folder above the tree (or the tree itself) changes everything in it; a path
    // beside it changes nothing the tree holds.
    if (Key(tree_).rfind(Key(trimmed), 0) == 0) wholeTree_ = true;
    return;
  }
  if (trimmed.size() == tree_.size()) {
    wholeTree_ = true;
    return;
  }
  if (!IsSeparator(trimmed[tree_.size()])) return;  // a sibling whose name starts alike
  changed_.push_back(Key(std::string_view(trimmed).substr(tree_.size() + 1)));
  if (changed_.back().empty()) wholeTree_ = true;
}

bool ChangeRecordingFileSystem::MayHaveChanged(std::string_view name) const {
  if (wholeTree_) return true;
  const std::string key = Key(name);
  // A mark covers its own name and what lies below it: "a\b" matches "a\b\c" but not "a\bc",
  // because the character after the mark must be a separator. The size test keeps that index in
  // range.
  return std::any_of(changed_.begin(), changed_.end(), [&](const std::string& changed) {
    return key == changed || (key.size() > changed.size() && key.rfind(changed, 0) == 0 &&
                              key[changed.size()] == '\\');
  });
}

IoResult ChangeRecordingFileSystem::WriteWholeFile(const std::string& path,
                                                   const std::uint8_t* data, std::size_t size) {
  Note(path);
  return inner().WriteWholeFile(path, data, size);
}

IoResult ChangeRecordingFileSystem::CreateNewOutputFile(const std::string& path,
                                                        std::unique_ptr<OutputFile>& file) {
  Note(path);
  return inner().CreateNewOutputFile(path, file);
}

IoResult ChangeRecordingFileSystem::OpenFolderForWriting(const std::string& path,
                                                         std::unique_ptr<OutputFolder>& folder) {
  std::unique_ptr<OutputFolder> opened;
  const IoResult result = inner().OpenFolderForWriting(path, opened);
  // Opening alone marks nothing; each later write notes its own path. On failure the caller's
  // `folder` is left untouched.
  if (result) folder = std::make_unique<RecordedFolder>(*this, path, std::move(opened));
  return result;
}

IoResult ChangeRecordingFileSystem::MakeFolders(const std::string& path) {
  // Makes folders only where nothing is (or fails): no file of the tree changes.
  return inner().MakeFolders(path);
}

IoResult ChangeRecordingFileSystem::RemoveFile(const std::string& path) {
  Note(path);
  return inner().RemoveFile(path);
}

IoResult ChangeRecordingFileSystem::RemoveEmptyFolder(const std::string& path) {
  Note(path);
  return inner().RemoveEmptyFolder(path);
}

IoResult ChangeRecordingFileSystem::RemoveLink(const std::string& path) {
  Note(path);
  return inner().RemoveLink(path);
}

IoResult ChangeRecordingFileSystem::RenameFile(const std::string& from, const std::string& to) {
  // Both ends count: the entry at `from` goes away and the one at `to` appears or is replaced.
  Note(from);
  Note(to);
  return inner().RenameFile(from, to);
}

IoResult ChangeRecordingFileSystem::SetLastWriteTime(const std::string& path, FileTime time) {
  Note(path);
  return inner().SetLastWriteTime(path, time);
}

}  // namespace pbo::tool
