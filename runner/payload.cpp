#include "payload.hpp"

#include "patch_paths.hpp"
#include "win_handle.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace runner {
namespace {

namespace payload = pbo::payload;

// The bytes of a resource of `module`, or nothing when it is missing. Resource memory
// lives as long as the module; nothing to release.
std::optional<std::span<const char>> FindResourceBytes(HMODULE module, const char* name,
                                                       const char* type) {
  HRSRC info = FindResourceA(module, name, type);
  if (info == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, info);
  if (loaded == nullptr) return std::nullopt;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(module, info);
  if (bytes == nullptr) return size == 0 ? std::optional(std::span<const char>()) : std::nullopt;
  return std::span<const char>(static_cast<const char*>(bytes), size);
}

// Creates `folder` (ending in "\" or ":") and every missing folder above it. Outcomes are
// not examined: a folder that could not be made fails the file's creation after it.
void CreateFolderChain(const std::string& folder) {
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] != '\\') continue;
    // Skip the root of a drive ("C:\") and the leading "\\" of a network path.
    if (i == 0 || folder[i - 1] == ':' || folder[i - 1] == '\\') continue;
    CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
  }
}

bool WriteWholeFile(const std::string& path, std::span<const char> bytes) {
  const UniqueHandle file = AdoptFileHandle(CreateFileA(
      path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
    DWORD done = 0;
    if (!WriteFile(file.get(), bytes.data() + written, chunk, &done, nullptr) || done == 0) {
      return false;
    }
    written += done;
  }
  return true;
}

// How many languages the resource (type, name) of the running program has. FindResource
// takes the one the user's language prefers, while the patch maker and the tool read one
// language of their choosing: with more than one, the runner could patch with another
// payload than the one its maker shows.
BOOL CALLBACK CountLanguage(HMODULE, LPCSTR, LPCSTR, WORD, LONG_PTR counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

int LanguageCount(const char* type, const char* name) {
  int count = 0;
  EnumResourceLanguagesA(nullptr, type, name, CountLanguage, reinterpret_cast<LONG_PTR>(&count));
  return count;
}

}  // namespace

bool SaveResourceToFile(const char* type, const char* name, const std::string& path) {
  // A faulty build that lacks the resource fails the extraction like an unwritable file.
  const auto bytes = FindResourceBytes(nullptr, name, type);
  if (!bytes) return false;
  CreateFolderChain(FolderPartOf(path));
  return WriteWholeFile(path, *bytes);
}

std::optional<payload::PayloadManifest> LoadManifest() {
  if (LanguageCount(payload::kManifestType, payload::kManifestName) > 1) return std::nullopt;
  const auto bytes = FindResourceBytes(nullptr, payload::kManifestName, payload::kManifestType);
  if (!bytes) return std::nullopt;
  // The reason is not shown: the run reports a damaged payload by its code alone.
  std::string error;
  auto manifest = payload::ReadManifest(std::string_view(bytes->data(), bytes->size()), error);
  if (!manifest) return std::nullopt;
  for (const payload::PatchFileRecord& file : manifest->files) {
    if (LanguageCount(payload::kPatchFileType, file.resourceName.c_str()) > 1) {
      return std::nullopt;
    }
  }
  return manifest;
}

std::optional<std::span<const char>> PatchFileBytes(const std::string& resourceName) {
  return FindResourceBytes(nullptr, resourceName.c_str(), payload::kPatchFileType);
}

std::optional<std::vector<pbo::Sha1Digest>> ExtractPayload(
    const RunnerFolders& folders, const payload::PayloadManifest& manifest) {
  std::vector<pbo::Sha1Digest> digests;
  digests.reserve(manifest.files.size());
  for (const payload::PatchFileRecord& file : manifest.files) {
    const auto bytes = PatchFileBytes(file.resourceName);
    if (!bytes) return std::nullopt;
    digests.push_back(
        pbo::ComputeSha1(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (file.sha1 && *file.sha1 != digests.back()) return std::nullopt;
  }
  for (const payload::PatchFileRecord& file : manifest.files) {
    const std::string path = folders.tempDir + "extract\\" + file.relativePath;
    if (!SaveResourceToFile(payload::kPatchFileType, file.resourceName.c_str(), path)) {
      return std::nullopt;
    }
  }
  if (!SaveResourceToFile(payload::kLibraryType, payload::kLibraryName,
                          folders.systemDir + "\\mirtal.dll")) {
    return std::nullopt;
  }
  return digests;
}

std::string LoadResourceText(HMODULE module, const char* name, const char* type) {
  const auto bytes = FindResourceBytes(module, name, type);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace runner
