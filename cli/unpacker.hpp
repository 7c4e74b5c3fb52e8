#pragma once
// Writing an archive's entries into a folder with the library's path safety: nothing is
// ever written outside the folder. Unlike the library, an entry that cannot be written is
// reported by name and passed over, and the others are still written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive_file.hpp"
#include "platform.hpp"

namespace pbo::tool {

struct UnpackSettings {
  std::string outputFolder;                       // native path; created when missing
  std::vector<std::string> only;                  // patterns selecting entries; empty selects all
  std::function<void(std::uint64_t)> onProgress;  // content bytes done so far
};

struct UnpackSummary {
  std::size_t written = 0;
  std::size_t failed = 0;  // entries reported and not written, or written damaged
};

// The folder an archive unpacks into, as the library names it: `destination` + the
// archive's name without its extension, or the archive's path without its extension when
// `destination` is empty. Empty when the archive's name leaves no name for a folder.
std::string OutputFolderFor(const std::string& archivePath, const std::string& destination);

// Content bytes the selected entries hold, the progress total.
std::uint64_t SelectedContentSize(const ArchiveIndex& index, const std::vector<std::string>& only);

UnpackSummary UnpackEntries(FileSystem& fs, const ArchiveFile& archive,
                            const UnpackSettings& settings);

// The entry's name with the system's separator, for paths and messages.
std::string NativeName(const std::string& name);

}  // namespace pbo::tool
