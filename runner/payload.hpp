#pragma once
// The payload inside the program file, and bringing it out.

#include <windows.h>

#include <string>

#include "folders.hpp"

namespace runner {

// Writes the resource (type, name) of the running program to `path`, creating missing
// folders above it and replacing an existing file. False when the resource is missing or
// the file cannot be written whole.
bool SaveResourceToFile(const char* type, const char* name, const std::string& path);

// Writes the patch files into the temporary folder's "extract" and then the library into
// the system folder. True only if every file was written; stops at the first failure.
bool ExtractPayload(const RunnerFolders& folders);

// The bytes of the resource (name, type) of `module` (nullptr: the running program) as
// text, exactly as many as the resource holds; empty when it is missing.
std::string LoadResourceText(HMODULE module, const char* name, const char* type);

}  // namespace runner
