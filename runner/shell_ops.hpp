#pragma once
// The shell's file operations on the temporary folders: silent, yes to every question,
// no error window.

#include <string>

namespace runner {

// Copies a file or folder into the folder `destination`; a folder lands there under its
// own name, merged with what is there, files of the same relative path replaced.
// True only when the shell reports success and skipped nothing.
bool ShellCopy(const std::string& source, const std::string& destination);

// Deletes a file or folder with everything in it, permanently. A missing path leaves
// nothing to delete; the outcome is not reported.
void ShellDelete(const std::string& path);

}  // namespace runner
