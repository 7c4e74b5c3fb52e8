#pragma once
// The payload inside the program file, and bringing it out.

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folders.hpp"
#include "payload/manifest.hpp"

namespace runner {

// Writes the resource (type, name) of the running program to `path`, creating missing
// folders above it and replacing an existing file. False when the resource is missing or
// the file cannot be written whole.
bool SaveResourceToFile(const char* type, const char* name, const std::string& path);

// The payload manifest of the running program, read afresh from its resource (type
// "PAYLOAD", name "MANIFEST"): the targets, the patch files and the link address. Nothing
// when the resource is missing or is not a sound manifest, and when the manifest or one of
// its patch files is there in more than one language: which of them the system hands out
// depends on the user's language, so such a payload is not one payload.
std::optional<pbo::payload::PayloadManifest> LoadManifest();

// The bytes of the patch file `resourceName` as the program carries it; nothing when the
// resource is missing. They live as long as the program.
std::optional<std::span<const char>> PatchFileBytes(const std::string& resourceName);

// Writes the manifest's patch files into the temporary folder's "extract" and then the
// library into the system folder, and returns the SHA-1 of every patch file in the
// manifest's order. Every file's bytes are checked against the digest the manifest records
// before the first file is written: a program file damaged after it was made writes
// nothing. A version-1 manifest records none; its digests are computed from the bytes.
// Nothing when a digest differs, a resource is missing or a file cannot be written whole
// (stops at the first failure).
std::optional<std::vector<pbo::Sha1Digest>> ExtractPayload(
    const RunnerFolders& folders, const pbo::payload::PayloadManifest& manifest);

// The bytes of the resource (name, type) of `module` (nullptr: the running program) as
// text, exactly as many as the resource holds; empty when it is missing.
std::string LoadResourceText(HMODULE module, const char* name, const char* type);

}  // namespace runner
