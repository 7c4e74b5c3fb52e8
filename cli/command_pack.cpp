// `pbo pack`: a folder into an archive, compressed unless --store, in the library's
// layout and walk order.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "commands.hpp"
#include "console.hpp"
#include "core/names.hpp"
#include "glob.hpp"
#include "ops/archive_side_files.hpp"
#include "ops/operations.hpp"
#include "ops/paths.hpp"
#include "output_check.hpp"
#include "parallel_compressor.hpp"
#include "progress_bar.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"
#include "tool_observer.hpp"
#include "written_check.hpp"

namespace pbo::tool {

namespace {

bool EndsWithPbo(std::string_view path) {
  return path.size() >= 4 && SameName(path.substr(path.size() - 4), ".pbo");
}

// The archive to write, as the library names it: the folder's name with ".pbo" inside
// `destination`, or beside the folder when there is no destination. A destination that
// is not a folder but ends in ".pbo" names the archive itself. Empty when there is no
// such place; `error` then says why.
std::string ArchivePathFor(FileSystem& fs, const std::string& root, const std::string& destination,
                           std::string& error) {
  if (destination.empty() || fs.FolderExists(destination)) {
    return PackedArchivePath(root, destination);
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

// Where `archive` lies inside `root`, as an entry name ('\\'-separated), or empty when it
// lies elsewhere. Both are resolved first: "out" and "/home/me/out" are the same folder,
// and a pack must never take in its own archive, its backup or its temporary files under
// any spelling of the path.
std::string ArchiveNameInside(const std::string& root, const std::string& archive) {
  namespace stdfs = std::filesystem;
  std::error_code error;
  const stdfs::path folder = stdfs::weakly_canonical(stdfs::absolute(root), error);
  if (error) return {};
  const stdfs::path file = stdfs::weakly_canonical(stdfs::absolute(archive), error);
  if (error) return {};
  const stdfs::path relative = file.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") return {};
  std::string name;
  for (const stdfs::path& part : relative) {
    if (!name.empty()) name += '\\';
    name += part.string();
  }
  return name;
}

}  // namespace

unsigned ThreadCount(unsigned requested) noexcept {
  if (requested > 0) return requested;
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 0 ? processors : 1;
}

int RunPack(const PackCommandOptions& options) {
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

  if (const std::string kind = NotWritableKind(output); !kind.empty()) {
    PrintError(output, kind);
    return kExitFailure;
  }
  // A link at the archive's name that leads into the folder: the file it leads to would be
  // left out of the archive below as if it were the archive itself.
  if (fs->IsLink(output) && LiesInside(root, output)) {
    PrintError(output,
               "is a link to a file inside the folder being packed; an output never "
               "replaces an input");
    return kExitFailure;
  }

  pbo::PackOptions pack;
  pack.archivePath = output;
  pack.sortItems = true;
  // A link may lead out of the folder, to what was never meant to be packed.
  pack.followFileLinks = false;
  pack.maxPathLength = kNoPathLimit;
  pack.method = options.store ? PackMethod::kStored : PackMethod::kCompressed;
  if (!options.storeOnly.empty()) {
    pack.methodFor = [&](std::string_view name) {
      return options.store || AnyGlobMatches(options.storeOnly, name) ? PackMethod::kStored
                                                                      : PackMethod::kCompressed;
    };
  }
  // The library leaves out the archive by its path as given; resolving it here catches a
  // destination spelled differently from the folder ("out" against "/abs/out/mod.pbo").
  const std::string ownName = ArchiveNameInside(root, output);
  if (!options.excludes.empty() || !ownName.empty()) {
    pack.exclude = [&](std::string_view name, bool isFolder) {
      if (!isFolder && !ownName.empty() && IsArchiveOrSideFile(ownName, name)) return true;
      return AnyGlobMatches(options.excludes, name);
    };
  }
  if (!options.prefix.empty()) pack.properties.emplace_back("prefix", options.prefix);
  pack.sha1Trailer = options.sha1;
  // An entry that would grow when compressed costs room and decoding time for nothing.
  pack.storeWhenNotSmaller = !options.compressAll;
  // The archive it replaces goes to ".bak" only once the new one reads back whole.
  pack.checkBeforeCommit = [&](const std::string& temporary) {
    return CheckWrittenArchive(*fs, temporary, output, {}, ThreadCount(options.jobs));
  };
  ParallelCompressor compressor(ThreadCount(options.jobs));
  pack.compressor = &compressor;
  ProgressBar bar(options.store ? "pack" : "compress", 0,
                  !options.quiet && StandardErrorIsTerminal());
  ToolObserver observer(bar);
  // Taken before the folder is walked and held until the new archive is in place.
  ArchiveLock lock(*fs, output, kNoPathLimit);
  if (const Status taken = lock.Take(); !taken) {
    PrintStatus(taken);
    return kExitFailure;
  }
  pack.archiveLock = &lock;
  const bool replacing = fs->FileExists(output);
  const Status status = PackFolder(*fs, root, {}, pack, observer);
  bar.Finish();
  if (status.code == StatusCode::kInterrupted) {
    ReportStop(output, replacing ? "interrupted; the archive is left as it was"
                                 : "interrupted; no archive was written");
    return StopExitCode();
  }
  if (!status) {
    PrintStatus(status);
    return kExitFailure;
  }
  if (StopRequested()) {
    ReportStop(output, "interrupted once the archive was complete; it is written");
  }
  if (!options.quiet) {
    std::printf("%s: %zu files, %s packed\n", DisplayPath(output).c_str(), observer.entriesDone(),
                FormatBytes(observer.bytesDone()).c_str());
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
