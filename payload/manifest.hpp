#pragma once
// The payload manifest: the one resource of a patch runner that says what its payload
// is for. The runner reads it at the start of every run; `pbo make-patch` writes it and
// `pbo apply` reads it. Everything else of the payload (the patch files' bytes, the
// library, the description, the banner, the texts of the windows) stands in resources of
// its own.
//
// Text, 8-bit (the Windows-1252 code page the runner's ANSI calls use), one record per
// line, fields separated by one tab, every line ended by LF. Version 2, written today:
//
//   pbo-payload 2
//   link<TAB>http://www.example.org/torvik/
//   target<TAB>Torvik.pbo
//   file<TAB>PATCH1<TAB>Torvik\config.cpp<TAB><SHA-1 of the file, 40 lowercase hex digits>
//   base<TAB>Torvik.pbo
//   entry<TAB>Torvik.pbo<TAB>scripts\old.sqs<TAB><size><TAB><SHA-1 of the entry's content>
//   remove<TAB>Torvik.pbo<TAB>scripts\old.sqs
//
// The first line names the format and its version; a reader takes versions 1 and 2 and
// refuses another. `link` comes once; `target` lines list the archives in the order they
// are patched; `file` lines name a patch file's resource (type "RCDATA1") and its path
// below the extract folder, '\'-separated, whose first component is the base name of one
// target (its name without the last extension: pbo::WithoutExtension). Version 1 is the
// same without the digest field and without the last three kinds.
//
// `base` says that the patch records the archive it was made for: the `entry` lines of
// that target list every entry it held (stored name, size, digest), an empty list being an
// empty archive. `remove` lines name entries the patch takes out. `base`, `entry` and
// `remove` name a target given by an earlier `target` line; `entry` lines follow their
// target's `base` line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sha1.hpp"

namespace pbo::payload {

// Where the manifest stands: a resource of this type and name (names compare without
// regard to case, as Windows compares them).
inline constexpr char kManifestType[] = "PAYLOAD";
inline constexpr char kManifestName[] = "MANIFEST";
// The resource type of the patch files and the library's resource.
inline constexpr char kPatchFileType[] = "RCDATA1";
inline constexpr char kLibraryType[] = "DLL";
inline constexpr char kLibraryName[] = "MIRTAL";

// The version written; version 1 (no digests, no bases, no removals) is still read.
inline constexpr int kManifestVersion = 2;
inline constexpr int kOldestManifestVersion = 1;
// Bounds a reader enforces before it allocates: a runner carries at most this many
// targets, patch files, recorded base entries (all targets together) and removals, and
// the manifest is never larger than this.
inline constexpr std::size_t kMostManifestBytes = 16u << 20;
inline constexpr std::size_t kMostTargets = 255;
inline constexpr std::size_t kMostPatchFiles = 65535;
inline constexpr std::size_t kMostBaseEntries = 200000;
inline constexpr std::size_t kMostRemovals = 65535;

struct PatchFileRecord {
  std::string resourceName;  // "PATCH1", "PATCH2", ...
  std::string relativePath;  // "Torvik\config.cpp"
  // The SHA-1 of the file's bytes; a version-1 manifest has none, a version-2 one always.
  std::optional<Sha1Digest> sha1{};
  bool operator==(const PatchFileRecord&) const = default;
};

// One entry of the archive a patch was made for: its stored name ('\'-separated, as the
// archive holds it), the size and SHA-1 of its content (after decompression).
struct BaseEntry {
  std::string name;
  std::uint64_t size = 0;
  Sha1Digest sha1{};
  bool operator==(const BaseEntry&) const = default;
};

// What a patch knows of one target besides its files.
struct TargetDetails {
  bool hasBase = false;             // the archive the patch was made for is recorded
  std::vector<BaseEntry> base;      // its entries, when hasBase
  std::vector<std::string> remove;  // entries the patch takes out, '\'-separated
  bool operator==(const TargetDetails&) const = default;
};

struct PayloadManifest {
  int version = kManifestVersion;  // as read; WriteManifest writes kManifestVersion
  std::string linkAddress;
  std::vector<std::string> targets;  // bare archive names, "Torvik.pbo"
  std::vector<PatchFileRecord> files;
  // Empty, or one per target in the order of `targets`. Empty means none has details.
  std::vector<TargetDetails> details;
  bool operator==(const PayloadManifest&) const = default;

  // The details of target `index`, empty ones when the manifest has none.
  const TargetDetails& DetailsOf(std::size_t index) const;
};

// The manifest's text, version kManifestVersion whatever `manifest.version` says.
// `manifest` must pass CheckManifest with every file's digest known.
std::string WriteManifest(const PayloadManifest& manifest);

// Reads a manifest, bounded: nothing is allocated beyond the limits above. Returns nothing
// and sets `error` to one line saying what is wrong when the bytes are not a manifest of
// this version or the manifest fails CheckManifest.
std::optional<PayloadManifest> ReadManifest(std::string_view bytes, std::string& error);

// Empty when the manifest is sound, else one line naming the first fault: a target that is
// not a bare name, a file outside every target's folder, a target with neither files nor
// removals (version 1: without files), a duplicate resource name, an empty or unsafe path
// component (in a file's path or a removal: a name that would leave the target's tree), a
// removal of a file the patch also writes, a base entry named twice or holding a control
// character, details that do not match the targets, a tab, line end or other control
// character in a text, more targets, files, base entries or removals than the limits.
std::string CheckManifest(const PayloadManifest& manifest);

}  // namespace pbo::payload
