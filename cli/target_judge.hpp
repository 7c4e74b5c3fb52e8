#pragma once
// What an archive is to a runner's patch (payload/target_check.hpp), judged on what the
// tool has at hand: the unpacked tree `apply` is about to patch, or the archive itself
// for `apply --check`, which changes nothing and unpacks nothing.

#include <cstddef>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "core/sha1.hpp"
#include "maker/runner_payload.hpp"
#include "payload/manifest.hpp"
#include "payload/target_check.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// What the target check needs of a read runner: its targets, files with their digests,
// and the targets' details.
struct PayloadKnowledge {
  payload::PayloadManifest manifest;
  std::vector<Sha1Digest> fileDigests;  // one per file of the manifest, in its order
};

// `payload`'s files each need their digest (ReadRunner fills them); a file without one
// gets the digest of its bytes.
PayloadKnowledge KnowledgeOf(const maker::RunnerPayload& payload);

// Judges the unpacked `tree` (absent: an archive of no entries) as target `target`. False,
// the failure reported, when the tree cannot be walked.
bool JudgeTree(FileSystem& fs, const std::string& tree, const PayloadKnowledge& knowledge,
               std::size_t target, payload::TargetVerdict& verdict);

// Judges the opened `archive` as target `target` by its index, decoding only the entries
// whose digest the check asks for; an entry that does not decode whole differs.
payload::TargetVerdict JudgeArchive(const ArchiveFile& archive, const PayloadKnowledge& knowledge,
                                    std::size_t target);

}  // namespace pbo::tool
