#pragma once
// Files and archives for the runner's tests: a small generated addon, packed and read
// back by the project's own library (mirtal.dll next to the driver), and whole-tree
// comparison.

#include <map>
#include <optional>
#include <string>

namespace driver {

// Relative path ("data\model.p3d") to content, of every file below a folder.
using FileTree = std::map<std::string, std::string>;

FileTree ReadTree(const std::string& folder);
std::optional<std::string> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
void MakeFolders(const std::string& path);
void RemoveTree(const std::string& path);

// The folders the runner works in as the system names them: the temporary folder (ending
// in '\\') and the path of the library it writes into the system folder.
std::string TempFolder();
std::string SystemLibraryPath();

// The sample addon: config.cpp, a few other files (text, binary, empty) and a subfolder.
FileTree SampleAddon();
void WriteTree(const std::string& folder, const FileTree& tree);

// Through the library: packs `folder` (compressed) into `destination`\<folder name>.pbo,
// and unpacks `archive` into `destination`\<archive name without extension>.
bool CompressFolder(const std::string& folder, const std::string& destination);
bool DecompressArchive(const std::string& archive, const std::string& destination);

}  // namespace driver
