#pragma once
// The platform interface over POSIX: '\' in paths becomes '/', folders are listed sorted
// without regard to letter case (the order Windows file systems give), a file without
// write permission counts as read-only and a name beginning with '.' as hidden, and the
// time zone comes from TZ as the C library reads it.

#include "platform/platform.hpp"

namespace pbo {

class PosixFileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content) override;
  // Reads a regular file whole (never maps it: see the implementation); a file whose
  // length changes while it is read is a failure, not a torn view.
  IoResult ViewFile(const std::string& path, std::unique_ptr<FileView>& view) override;
  IoResult ViewBoundedFile(const std::string& path, std::uint64_t most,
                           std::unique_ptr<FileView>& view, ReadRefusal& refusal) override;
  IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                          std::size_t size) override;
  IoResult CreateNewOutputFile(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  // An open-file-description range lock on the lock file; a holder that is killed loses it
  // with its descriptors, and its leftover file is taken over by the next caller.
  IoResult LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                    bool& heldElsewhere) override;
  // Holds the folder open as itself; see posix_output_folder.cpp.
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

// The native path for an operation's path: every '\' becomes '/'.
std::string ToNativePath(const std::string& path);

// Conversions between file times and Unix seconds with nanoseconds.
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) noexcept;
std::int64_t UnixSecondsFromFileTime(FileTime time) noexcept;

}  // namespace pbo
