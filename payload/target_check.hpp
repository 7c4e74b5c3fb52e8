#pragma once
// What an archive is to a patch, judged before anything changes: ready to be patched,
// already patched, or another version than the one the patch was made for. Contents are
// compared, never archive bytes: the same entries packed by another program, in another
// order or with other methods, are the same archive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sha1.hpp"
#include "manifest.hpp"

namespace pbo::payload {

// One file of the target's archive as it stands: its name inside the archive's tree
// ('\'-separated, as stored) and the size of its content.
struct PresentEntry {
  std::string name;
  std::uint64_t size = 0;
};

// The SHA-1 of present entry `index`'s content, asked for only when the sizes leave the
// question open; nothing when it cannot be read (counted as differing).
using DigestOfPresent = std::function<std::optional<Sha1Digest>(std::size_t index)>;

enum class TargetState {
  kReady,           // the recorded base matches, or none is recorded
  kAlreadyPatched,  // every patch file is there with its bytes, every removal absent
  kAnotherVersion,  // a base is recorded and the archive is not it
};

struct TargetVerdict {
  TargetState state = TargetState::kReady;
  // For kAnotherVersion, every difference found, in the base's order then the archive's:
  // "config.cpp differs", "scripts\old.sqs is missing", "extra.sqf is extra".
  std::vector<std::string> differences;
};

// Judges target `target` of `manifest` by the archive's `present` entries. `fileDigests`
// holds one digest per entry of manifest.files (all targets), in its order: the recorded
// ones, or for a version-1 manifest those computed from the payload's bytes. Names are
// compared with letter case folded as the archive's names are. Already patched wins over
// another version: a patched archive is no longer its base.
TargetVerdict ClassifyTarget(const PayloadManifest& manifest, std::size_t target,
                             std::span<const Sha1Digest> fileDigests,
                             const std::vector<PresentEntry>& present,
                             const DigestOfPresent& digestOf);

// The differences as one line's tail: the first `most` joined with ", " and "N more"
// after them ("config.cpp differs, scripts\old.sqs is missing, 3 more").
std::string DifferencesText(const std::vector<std::string>& differences, std::size_t most = 5);

// The path of patch file `relativePath` ("Torvik\config.cpp") inside its target's tree
// ("config.cpp").
std::string_view InsideTarget(std::string_view relativePath);

}  // namespace pbo::payload
