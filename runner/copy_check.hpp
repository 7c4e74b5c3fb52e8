#pragma once
// Whether the shell's copy laid a target's patch files over its unpacked tree as the
// payload holds them. The shell reports success for copies it did not make as asked (a
// file over a folder of the same name, a file inside what is a file in the tree), and the
// packer takes whatever tree it is given: only what is read back may be packed.

#include <span>
#include <string>
#include <vector>

namespace runner {

// A patch file at its place in the unpacked tree: the full path and the bytes it must
// hold there (the payload's own, from the program's resources).
struct PlacedFile {
  std::string path;
  std::span<const char> bytes;
};

// False when a patch file's path meets the unpacked tree in the other kind: where the file
// goes there is a folder, or a folder on its way is a file. Paths are below `root` (ending
// in a backslash), "Torvik\config.cpp"; the first folder is the unpacked archive itself.
// Such a copy would drop the archive's folder or file, or put the patch file's bytes under
// another name, whatever the shell answers.
bool PayloadFitsTree(const std::string& root, const std::vector<std::string>& relativePaths);

// True only when every file stands at its place as a file holding exactly its bytes.
bool PayloadLaidOver(const std::vector<PlacedFile>& files);

}  // namespace runner
