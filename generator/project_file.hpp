#pragma once
// A project file read and written through the one reader and writer of projects
// (maker/project.hpp), so the generator and `pbo make-patch` agree on every byte.

#include <string>

#include "maker/project.hpp"

namespace generator {

// Reads the project at `path`; false with one or more lines in `error` when it cannot be
// read or is not a project.
bool ReadProjectFile(const std::wstring& path, pbo::maker::PatchProject& project,
                     std::wstring& error);

// Writes `project` to `path`, a file already there replaced only once the new one is
// complete; false with one line in `error`.
bool WriteProjectFile(const std::wstring& path, const pbo::maker::PatchProject& project,
                      std::wstring& error);

}  // namespace generator
