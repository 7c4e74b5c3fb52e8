/*
 * Walks the index of an opened archive and hands each fault, as text, to the caller's callback.
 * Run takes the entries in header order, puts each through CheckEntry, and ends with the trailer;
 * both report through Problem, so the returned count equals the number of callback calls.
 */
#include "archive_check.hpp"

#include <map>
#include <string>
#include <vector>

#include "core/entry_content.hpp"
#include "core/names.hpp"
#include "stop_signal.hpp"

namespace pbo::tool {

namespace {

class Verifier {
 public:
  Verifier(const ArchiveFile& archive, const std::function<void(const std::string&)>& problem)
      : archive_(archive), problem_(problem) {}

  std::size_t Run() {
    const ArchiveIndex& index = archive_.index;
    std::map<std::string, std::size_t> seen;
    for (const IndexedEntry& item : index.entries) {
      // A stop ends the checks; the caller reports it.
      if (StopRequested()) return problems_;
      CheckEntry(item);
      // Testing for exactly 2 reports a repeated name once: of three entries with the same folded
      // name, the second is reported and the third is not.
      if (++seen[FoldedName(item.entry.Name)] == 2) {
        Problem("entry " + item.entry.Name +
                ": appears more than once; unpacking keeps only the last");
      }
    }
    // Asked again because a stop may come during the last entry; hashing the whole archive is then
    // skipped.
    if (!StopRequested()) CheckTrailer();
    return problems_;
  }

 private:
  void Problem(const std::string& what) {
    ++problems_;
    problem_(what);
  }

  void CheckEntry(const IndexedEntry& item) {
    const PboEntry& entry = item.entry;
    const std::string label = "entry " + entry.Name + ": ";
    // Measured on rawName, since entry.Name is already cut to 255 and could not show the excess.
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
      // In a stored entry an UnpackedSize of 0 counts as not given: 0 beside a DataSize of 500
      // passes, 400 beside 500 is reported.
      if (entry.UnpackedSize != 0 && entry.UnpackedSize != entry.DataSize) {
        Problem(label + "stored entry's UnpackedSize " + std::to_string(entry.UnpackedSize) +
                " disagrees with its DataSize " + std::to_string(entry.DataSize));
      }
      if (entry.DataSize < 0) Problem(label + "negative DataSize");
      return;
    }
    // The index gives such an entry no block whatever its DataSize says, so the next block is
    // looked for at the same offset.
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
      // Hashes the header and all blocks, up to but without the trailer's zero byte. An archive
      // with no trailer is no fault.
      const Sha1Digest actual =
          ComputeSha1(archive_.data(), static_cast<std::size_t>(index.dataEnd));
      if (actual != *index.storedSha1) {
        Problem("SHA-1 mismatch: stored " + ToHex(*index.storedSha1) + ", content hashes to " +
                ToHex(actual));
      }
    }
  }

  const ArchiveFile& archive_;
  const std::function<void(const std::string&)>& problem_;
  std::size_t problems_ = 0;
  std::vector<std::uint8_t> content_;
};

}  // namespace

std::size_t CheckArchive(const ArchiveFile& archive,
                         const std::function<void(const std::string& what)>& problem) {
  return Verifier(archive, problem).Run();
}

}  // namespace pbo::tool
