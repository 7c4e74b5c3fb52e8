// `pbo verify`: every check an archive can be put to without unpacking it.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "core/entry_content.hpp"
#include "core/names.hpp"
#include "stop_signal.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

namespace {

class Verifier {
 public:
  explicit Verifier(const ArchiveFile& archive) : archive_(archive) {}

  std::size_t Run() {
    const ArchiveIndex& index = archive_.index;
    std::map<std::string, std::size_t> seen;
    for (const IndexedEntry& item : index.entries) {
      // A stop ends the checks; main reports it (verifying leaves nothing to undo).
      if (StopRequested()) return problems_;
      CheckEntry(item);
      if (++seen[FoldedName(item.entry.Name)] == 2) {
        Problem("entry " + item.entry.Name +
                ": appears more than once; unpacking keeps only the last");
      }
    }
    if (!StopRequested()) CheckTrailer();
    return problems_;
  }

 private:
  void Problem(const std::string& what) {
    ++problems_;
    PrintError(archive_.path, what);
  }

  void CheckEntry(const IndexedEntry& item) {
    const PboEntry& entry = item.entry;
    const std::string label = "entry " + entry.Name + ": ";
    if (item.rawName.size() > kMaxNameLength) {
      Problem(label + "name longer than 255 characters; readers cut it");
    }
    if (!IsSafeEntryName(entry.Name)) {
      Problem(label + "unsafe name: it would lead outside the destination folder or to a device");
    }
    // The content exactly as unpacking reads it: from the entry's own block.
    const ContentResult result = ReadEntryContent(archive_.data(), archive_.size(), item, content_);
    if (result.status == ContentStatus::kCutShort) {
      Problem(label + DescribeContentProblem(result));
      return;
    }
    if (!entry.IsCompressed()) {
      if (entry.UnpackedSize != 0 && entry.UnpackedSize != entry.DataSize) {
        Problem(label + "stored entry's UnpackedSize " + std::to_string(entry.UnpackedSize) +
                " disagrees with its DataSize " + std::to_string(entry.DataSize));
      }
      if (entry.DataSize < 0) Problem(label + "negative DataSize");
      return;
    }
    if (entry.UnpackedSize <= 0 && entry.DataSize != 0) {
      Problem(label + "empty compressed entry with DataSize " + std::to_string(entry.DataSize));
    }
    if (result.status != ContentStatus::kOk) Problem(label + DescribeContentProblem(result));
    if (result.endsBeforeBlock) Problem(label + DescribeBlockDisagreement(item, result));
  }

  void CheckTrailer() {
    const ArchiveIndex& index = archive_.index;
    if (index.dataEnd > archive_.size()) return;  // reported with the entries
    if (index.unexpectedTrailingBytes > 0) {
      Problem(std::to_string(index.unexpectedTrailingBytes) +
              " bytes after the last data block that are no SHA-1 trailer");
    }
    if (index.storedSha1) {
      const Sha1Digest actual =
          ComputeSha1(archive_.data(), static_cast<std::size_t>(index.dataEnd));
      if (actual != *index.storedSha1) {
        Problem("SHA-1 mismatch: stored " + ToHex(*index.storedSha1) + ", content hashes to " +
                ToHex(actual));
      }
    }
  }

  const ArchiveFile& archive_;
  std::size_t problems_ = 0;
  std::vector<std::uint8_t> content_;
};

}  // namespace

int RunVerify(const VerifyOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  ArchiveFile archive;
  if (!OpenArchive(*fs, options.archive, archive)) return kExitFailure;
  const std::size_t problems = Verifier(archive).Run();
  if (StopRequested()) {
    ReportStop(options.archive, "interrupted; not verified to the end");
    return StopExitCode();
  }
  if (problems > 0) {
    PrintError(options.archive,
               std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " found");
    return kExitFailure;
  }
  if (!options.quiet) {
    std::printf("%s: OK, %zu entries%s\n", options.archive.c_str(), archive.index.entries.size(),
                archive.index.storedSha1 ? ", SHA-1 matches" : "");
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
