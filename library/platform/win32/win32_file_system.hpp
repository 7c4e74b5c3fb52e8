#pragma once
// The platform's files, folders, enumeration, file times and time zone over the Win32
// ANSI calls. Paths go to the system exactly as given: nothing here cuts, normalises or
// resolves them. Links (symbolic links, junctions, other reparse points) are reported as
// such and removed as themselves; nothing here walks through one.

#include "platform/platform.hpp"

namespace pbo::win32 {

// ViewFile reads files smaller than this instead of mapping them: their mapping costs more
// calls (each a round trip to the server under Wine) than reading them, and the memory they
// take is small.
inline constexpr std::uint64_t kSmallestMappedFile = std::uint64_t{1} << 20;

class Win32FileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool IsLink(const std::string& path) override;

  IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content) override;
  // Maps a regular file read-only (a small one is read instead); anything else fails.
  IoResult ViewFile(const std::string& path, std::unique_ptr<FileView>& view) override;
  IoResult ViewBoundedFile(const std::string& path, std::uint64_t most,
                           std::unique_ptr<FileView>& view, ReadRefusal& refusal) override;
  IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                          std::size_t size) override;
  IoResult CreateNewOutputFile(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  // A range lock (LockFileEx) on the shared lock file; the system lets go of it when the
  // handle closes, for a program that is killed too, and its leftover file is taken over
  // by the next caller.
  IoResult LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                    bool& heldElsewhere) override;

  // Holds the folder open as itself; see win32_output_folder.cpp.
  IoResult OpenFolderForWriting(const std::string& path,
                                std::unique_ptr<OutputFolder>& folder) override;
  IoResult MakeFolders(const std::string& path) override;
  IoResult ListFolder(const std::string& path, std::vector<FolderItem>& items) override;

  IoResult RemoveFile(const std::string& path) override;
  IoResult RemoveEmptyFolder(const std::string& path) override;
  IoResult RemoveLink(const std::string& path) override;
  IoResult RenameFile(const std::string& from, const std::string& to) override;
  IoResult SetLastWriteTime(const std::string& path, FileTime time) override;

  std::int32_t TimeZoneBiasMinutes() override;
  bool UtcToLocal(FileTime utc, LocalTime& local) override;
  bool LocalToUtc(const LocalTime& local, FileTime& utc) override;
};

}  // namespace pbo::win32
