/*
 * Turns a read runner into the manifest and digests the target check works from, then gives that
 * check a list of what is present, walked from an unpacked tree or taken from an archive's index.
 * Both routes pass names and sizes up front and a callback that hashes one item by its index, so
 * content is read only for the items the check asks about. KnowledgeOf has to run first, since its
 * result is the input of either judge.
 */
#include "target_judge.hpp"

#include <memory>
#include <optional>

#include "console.hpp"
#include "core/entry_content.hpp"
#include "ops/folder_walk.hpp"

namespace pbo::tool {

PayloadKnowledge KnowledgeOf(const maker::RunnerPayload& payload) {
  PayloadKnowledge knowledge;
  knowledge.manifest.version = payload.manifestVersion;
  knowledge.manifest.linkAddress = payload.linkAddress;
  knowledge.manifest.targets = payload.targets;
  knowledge.manifest.details = payload.details;
  for (const maker::PayloadFile& file : payload.files) {
    const Sha1Digest digest =
        file.sha1 ? *file.sha1 : ComputeSha1(file.bytes().data(), file.bytes().size());
    // The same digest goes into both lists in one pass, so an index means the same file in each.
    knowledge.manifest.files.push_back({{}, file.relativePath, digest});
    knowledge.fileDigests.push_back(digest);
  }
  return knowledge;
}

bool JudgeTree(FileSystem& fs, const std::string& tree, const PayloadKnowledge& knowledge,
               std::size_t target, payload::TargetVerdict& verdict) {
  std::vector<payload::PresentEntry> present;
  // Kept parallel to `present`: the check asks by index into that list, and paths[index] is the
  // file to hash.
  std::vector<std::string> paths;
  // An archive of no entries unpacks to no folder at all.
  if (fs.FolderExists(tree)) {
    const Status walked = WalkFolder(fs, tree, WalkOptions{}, [&](const WalkedFile& file) {
      present.push_back({file.name, file.size});
      paths.push_back(file.path);
      return Status::Ok();
    });
    // When the walk fails, `verdict` keeps whatever the caller had in it.
    if (!walked) {
      PrintStatus(walked);
      return false;
    }
  }
  const payload::DigestOfPresent digestOf = [&](std::size_t index) -> std::optional<Sha1Digest> {
    std::unique_ptr<FileView> content;
    // A file that cannot be opened gives no digest instead of ending the judgement.
    if (!fs.ViewFile(paths[index], content)) return std::nullopt;
    return ComputeSha1(content->data(), content->size());
  };
  verdict =
      payload::ClassifyTarget(knowledge.manifest, target, knowledge.fileDigests, present, digestOf);
  return true;
}

payload::TargetVerdict JudgeArchive(const ArchiveFile& archive, const PayloadKnowledge& knowledge,
                                    std::size_t target) {
  const std::vector<IndexedEntry>& entries = archive.index.entries;
  std::vector<payload::PresentEntry> present;
  present.reserve(entries.size());
  for (const IndexedEntry& item : entries) present.push_back({item.entry.Name, item.ContentSize()});
  // One buffer serves all decoded entries; each digest is computed before the next decode reuses
  // it.
  std::vector<std::uint8_t> storage;
  const payload::DigestOfPresent digestOf = [&](std::size_t index) -> std::optional<Sha1Digest> {
    const ContentResult content =
        ReadEntryContent(archive.data(), archive.size(), entries[index], storage);
    if (content.status != ContentStatus::kOk) return std::nullopt;
    return ComputeSha1(content.data, content.size);
  };
  return payload::ClassifyTarget(knowledge.manifest, target, knowledge.fileDigests, present,
                                 digestOf);
}

}  // namespace pbo::tool
