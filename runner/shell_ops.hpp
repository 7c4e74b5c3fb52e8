#pragma once
// The shell's copy of a target's patch files over its unpacked tree: silent, yes to every
// question, no error window. (The temporary trees are deleted by tree_deletion.hpp.)

#include <string>

namespace runner {

// Copies a file or folder into the folder `destination`; a folder lands there under its
// own name, merged with what is there, files of the same relative path replaced.
// True only when the shell reports success and skipped nothing.
bool ShellCopy(const std::string& source, const std::string& destination);

}  // namespace runner
