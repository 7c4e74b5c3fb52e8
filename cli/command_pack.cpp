// `pbo pack`: a folder into an archive, compressed unless --store, in the library's
// layout and walk order.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "archive_packer.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "folder_walk.hpp"
#include "paths.hpp"
#include "progress_bar.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

namespace {

bool EndsWithPbo(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".pbo";
}

// The archive to write, as the library names it: the folder's name with ".pbo" inside
// `destination`, or beside the folder when there is no destination. A destination that
// is not a folder but ends in ".pbo" names the archive itself. Empty when there is no
// such place; `error` then says why.
std::string ArchivePathFor(FileSystem& fs, const std::string& root, const std::string& destination,
                           std::string& error) {
  if (destination.empty()) return root + ".pbo";
  if (fs.FolderExists(destination)) {
    std::string folder(WithoutTrailingSeparator(destination));
    if (folder.empty()) folder = destination;
    if (folder.back() != '/' && folder.back() != '\\') folder += kNativeSeparator;
    return folder + std::string(LastComponent(root)) + ".pbo";
  }
  if (!EndsWithPbo(destination)) {
    error = "no such folder";
    return {};
  }
  const std::string_view name = LastComponent(destination);
  const std::string parent = destination.substr(0, destination.size() - name.size());
  if (!parent.empty() && !fs.FolderExists(parent)) {
    error = "no such folder for the archive";
    return {};
  }
  return destination;
}

}  // namespace

unsigned ThreadCount(unsigned requested) noexcept {
  if (requested > 0) return requested;
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 0 ? processors : 1;
}

int RunPack(const PackOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!fs->FolderExists(options.folder)) {
    PrintError(options.folder, "no such folder");
    return kExitFailure;
  }
  std::string root(WithoutTrailingSeparator(options.folder));
  if (root.empty()) root = options.folder;
  if (LastComponent(root).empty() || IsDotName(LastComponent(root))) {
    // "pbo pack ." inside the folder: the archive takes the folder's real name.
    std::error_code error;
    root = std::filesystem::weakly_canonical(std::filesystem::absolute(root), error).string();
    if (error || LastComponent(root).empty() || IsDotName(LastComponent(root))) {
      PrintError(options.folder, "the folder has no name to give its archive");
      return kExitFailure;
    }
  }
  std::string error;
  const std::string output = ArchivePathFor(*fs, root, options.destination, error);
  if (output.empty()) {
    PrintError(options.destination, error);
    return kExitFailure;
  }

  const WalkResult walk = WalkFolder(*fs, root, options.excludes);
  if (!walk.ok) {
    PrintError(walk.path, walk.error);
    return kExitFailure;
  }
  PackSettings settings;
  settings.compress = !options.store;
  if (!options.prefix.empty()) settings.properties.emplace_back("prefix", options.prefix);
  settings.sha1Trailer = options.sha1;
  settings.threads = ThreadCount(options.jobs);
  ProgressBar bar(options.store ? "pack" : "compress", walk.totalBytes,
                  !options.quiet && StandardErrorIsTerminal());
  settings.onProgress = [&](std::uint64_t done) { bar.Update(done); };
  const bool packed = PackFiles(*fs, walk.files, output, settings);
  bar.Finish();
  if (!packed) return kExitFailure;
  if (!options.quiet) {
    std::printf("%s: %zu files, %s packed\n", output.c_str(), walk.files.size(),
                FormatBytes(walk.totalBytes).c_str());
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
