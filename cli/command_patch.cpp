// `pbo patch`: what the patch runner does, without its windows. The archive is unpacked
// into a temporary folder, the patch folder's files are laid over the tree, and the tree is
// packed compressed into the archive's place, the previous archive kept with ".bak". The
// archive is touched only once the whole tree is ready, and a failed pack puts it back.
// Header properties and a SHA-1 trailer of a later archive are kept.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "archive_file.hpp"
#include "archive_packer.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "folder_walk.hpp"
#include "mapped_file.hpp"
#include "progress_bar.hpp"
#include "system_file_system.hpp"
#include "temp_folder.hpp"
#include "unpacker.hpp"

namespace pbo::tool {

namespace {

bool SameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The path in `tree` that `name` ('\'-separated) replaces. Each component takes the letter
// case of an item already there, so a patch file Config.cpp replaces config.cpp on a file
// system that tells the two apart, as it would on Windows.
std::string ResolveInTree(const std::string& tree, const std::string& name) {
  std::string path = tree;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('\\', start), name.size());
    std::string component = name.substr(start, end - start);
    std::error_code error;
    std::string match;
    for (const auto& item : std::filesystem::directory_iterator(path, error)) {
      const std::string itemName = item.path().filename().string();
      if (itemName == component) {
        match = itemName;
        break;
      }
      if (match.empty() && SameFolded(itemName, component)) match = itemName;
    }
    path += kNativeSeparator + (match.empty() ? component : match);
    start = end + 1;
  }
  return path;
}

bool CopyFile(FileSystem& fs, const SourceFile& file, const std::string& target) {
  MappedFile content;
  std::string reason;
  if (!content.Open(file.path, reason)) {
    PrintError(file.path, "cannot read file: " + reason);
    return false;
  }
  const std::size_t separator = target.find_last_of(kNativeSeparator);
  const IoResult made = fs.MakeFolders(target.substr(0, separator));
  if (!made) {
    PrintError(target.substr(0, separator), "cannot create folder: " + made.reason);
    return false;
  }
  const IoResult written = fs.WriteWholeFile(target, content.data(), content.size());
  if (!written) {
    PrintError(target, "cannot write file: " + written.reason);
    return false;
  }
  // A copy keeps the patch file's time, which the repacked entry then records.
  (void)fs.SetLastWriteTime(target, file.lastWrite);
  return true;
}

bool LayOver(FileSystem& fs, const std::string& patchFolder, const std::string& tree,
             std::size_t& copied) {
  const WalkResult patch = WalkFolder(fs, patchFolder, {});
  if (!patch.ok) {
    PrintError(patch.path, patch.error);
    return false;
  }
  for (const SourceFile& file : patch.files) {
    if (!CopyFile(fs, file, ResolveInTree(tree, file.name))) return false;
  }
  copied = patch.files.size();
  return true;
}

}  // namespace

int RunPatch(const PatchOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!fs->FolderExists(options.patchFolder)) {
    PrintError(options.patchFolder, "no such folder");
    return kExitFailure;
  }
  TempFolder temp;
  std::string reason;
  if (!temp.Create("pbo-patch-", reason)) {
    PrintError(options.archive, "cannot patch: " + reason);
    return kExitFailure;
  }
  const std::string tree = OutputFolderFor(options.archive, temp.path());
  if (tree.empty()) {
    PrintError(options.archive, "the archive's name leaves no name for its folder");
    return kExitFailure;
  }
  std::vector<std::pair<std::string, std::string>> properties;
  bool sha1Trailer = false;
  {
    // The archive is released before it is replaced.
    ArchiveFile archive;
    if (!OpenArchive(options.archive, archive)) return kExitFailure;
    properties = archive.index.properties;
    sha1Trailer = archive.index.storedSha1.has_value();
    UnpackSettings settings;
    settings.outputFolder = tree;
    const UnpackSummary summary = UnpackEntries(*fs, archive, settings);
    if (summary.failed > 0) {
      PrintError(options.archive, "not patched: " + std::to_string(summary.failed) +
                                      " entries could not be unpacked intact; the archive is "
                                      "left as it was");
      return kExitFailure;
    }
  }
  std::size_t copied = 0;
  if (!LayOver(*fs, options.patchFolder, tree, copied)) {
    PrintError(options.archive, "not patched; the archive is left as it was");
    return kExitFailure;
  }
  const WalkResult walk = WalkFolder(*fs, tree, {});
  if (!walk.ok) {
    PrintError(walk.path, walk.error);
    return kExitFailure;
  }
  PackSettings settings;
  settings.properties = properties;
  settings.sha1Trailer = sha1Trailer;
  settings.threads = ThreadCount(options.jobs);
  ProgressBar bar("compress", walk.totalBytes, !options.quiet && StandardErrorIsTerminal());
  settings.onProgress = [&](std::uint64_t done) { bar.Update(done); };
  const bool packed = PackFiles(*fs, walk.files, options.archive, settings);
  bar.Finish();
  if (!packed) {
    PrintError(options.archive, "not patched; the previous archive is kept");
    return kExitFailure;
  }
  if (!options.quiet) {
    std::printf("%s: patched, %zu files laid over, %zu entries; previous archive kept as %s.bak\n",
                options.archive.c_str(), copied, walk.files.size(), options.archive.c_str());
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
