#pragma once
// The paths a project holds: relative to the project file, so that a project moves with
// its folder, as `pbo make-patch` reads them. Portable: full Windows paths in UTF-8, '\'
// or '/' between folders.

#include <string>

namespace generator {

// True for "C:\x", "\\server\share\x" and "\x".
bool IsAbsolute(const std::string& path);

// `path` made full against `folder` (a full path), its "." and ".." steps resolved.
std::string Absolute(const std::string& folder, const std::string& path);

// The path a project in `folder` names the full path `target` by: relative with '/'
// between its steps when both are on the same drive, else `target` itself. Letter case
// is ignored when comparing folders, as Windows does.
std::string RelativeTo(const std::string& folder, const std::string& target);

// A path of a project in `from` as a project in `to` names the same file: a relative path
// is made full against `from`, and a full one relative to `to` where it can be (a file
// chosen before the project had a place of its own). With `from` empty (a project never
// saved) a relative path is taken as it is.
std::string Rebase(const std::string& path, const std::string& from, const std::string& to);

// The folder of a full file path, without the trailing separator.
std::string FolderOfFile(const std::string& path);

}  // namespace generator
