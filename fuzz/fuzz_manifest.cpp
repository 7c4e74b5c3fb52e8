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
  const std::string written = payload::WriteManifest(*manifest);
  if (written.size() > payload::kMostManifestBytes) std::abort();
  const auto reread = payload::ReadManifest(written, error);
  if (!reread || *reread != *manifest) std::abort();
  return 0;
}
