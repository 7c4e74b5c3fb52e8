#pragma once
// The payload manifest: the one resource of a patch runner that says what its payload
// is for. The runner reads it at the start of every run; `pbo make-patch` writes it and
// `pbo apply` reads it. Everything else of the payload (the patch files' bytes, the
// library, the description, the banner, the texts of the windows) stands in resources of
// its own.
//
// Text, 8-bit (the Windows-1252 code page the runner's ANSI calls use), one record per
// line, fields separated by one tab, every line ended by LF:
//
//   pbo-payload 1
//   link<TAB>http://www.example.org/torvik/
//   target<TAB>Torvik.pbo
//   file<TAB>PATCH1<TAB>Torvik\config.cpp
//
// The first line names the format and its version; a reader refuses another version.
// `link` comes once; `target` lines list the archives in the order they are patched;
// `file` lines name a patch file's resource (type "RCDATA1") and its path below the
// extract folder, '\'-separated, whose first component is the base name of one target
// (its name without the last extension: pbo::WithoutExtension).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pbo::payload {

// Where the manifest stands: a resource of this type and name (names compare without
// regard to case, as Windows compares them).
inline constexpr char kManifestType[] = "PAYLOAD";
inline constexpr char kManifestName[] = "MANIFEST";
// The resource type of the patch files and the library's resource.
inline constexpr char kPatchFileType[] = "RCDATA1";
inline constexpr char kLibraryType[] = "DLL";
inline constexpr char kLibraryName[] = "MIRTAL";

inline constexpr int kManifestVersion = 1;
// Bounds a reader enforces before it allocates: a runner carries at most this many
// targets and patch files, and the manifest is never larger than this.
inline constexpr std::size_t kMostManifestBytes = 4u << 20;
inline constexpr std::size_t kMostTargets = 255;
inline constexpr std::size_t kMostPatchFiles = 65535;

struct PatchFileRecord {
  std::string resourceName;  // "PATCH1", "PATCH2", ...
  std::string relativePath;  // "Torvik\config.cpp"
  bool operator==(const PatchFileRecord&) const = default;
};

struct PayloadManifest {
  std::string linkAddress;
  std::vector<std::string> targets;  // bare archive names, "Torvik.pbo"
  std::vector<PatchFileRecord> files;
  bool operator==(const PayloadManifest&) const = default;
};

// The manifest's text. `manifest` must pass CheckManifest.
std::string WriteManifest(const PayloadManifest& manifest);

// Reads a manifest, bounded: nothing is allocated beyond the limits above. Returns nothing
// and sets `error` to one line saying what is wrong when the bytes are not a manifest of
// this version or the manifest fails CheckManifest.
std::optional<PayloadManifest> ReadManifest(std::string_view bytes, std::string& error);

// Empty when the manifest is sound, else one line naming the first fault: a target that is
// not a bare name, a file outside every target's folder, a target without files, a
// duplicate resource name, an empty or unsafe path component, a tab, line end or other
// control character in a text, more targets or files than the limits.
std::string CheckManifest(const PayloadManifest& manifest);

}  // namespace pbo::payload
