// Property: reading any bytes as a payload manifest stays inside the input and within the
// limits; a manifest that is accepted is sound, and what is written of it reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "payload/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: the sanitizer then sees a read one past the end.
  const std::string input(reinterpret_cast<const char*>(data), size);
  namespace payload = pbo::payload;
  std::string error;
  const auto manifest = payload::ReadManifest(input, error);
  if (!manifest) {
    if (error.empty() || error.find_first_of("\r\n") != std::string::npos) std::abort();
    return 0;
  }
  if (!error.empty() || !payload::CheckManifest(*manifest).empty()) std::abort();
  if (manifest->targets.size() > payload::kMostTargets) std::abort();
  if (manifest->files.size() > payload::kMostPatchFiles) std::abort();
  std::size_t baseEntries = 0;
  std::size_t removals = 0;
  for (const payload::TargetDetails& details : manifest->details) {
    baseEntries += details.base.size();
    removals += details.remove.size();
  }
  if (baseEntries > payload::kMostBaseEntries || removals > payload::kMostRemovals) std::abort();
  // Today's version is written: an older manifest read is given a digest per file, which
  // it did not carry, and must then read back equal.
  payload::PayloadManifest current = *manifest;
  if (current.version != payload::kManifestVersion) {
    if (current.version != payload::kOldestManifestVersion) std::abort();
    current.version = payload::kManifestVersion;
    for (payload::PatchFileRecord& file : current.files) {
      if (file.sha1) std::abort();
      file.sha1 = pbo::Sha1Digest{};
    }
    if (!payload::CheckManifest(current).empty()) std::abort();
  }
  const std::string written = payload::WriteManifest(current);
  if (written.size() > payload::kMostManifestBytes) std::abort();
  const auto reread = payload::ReadManifest(written, error);
  if (!reread || *reread != current) std::abort();
  return 0;
}
