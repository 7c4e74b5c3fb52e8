/*
 * Writes the selected entries of an opened archive into a folder, one at a time in index order.
 * UnpackEntries makes the output folder, then gives each selected entry to one EntryWriter, which
 * checks the name, gets the content, looks for links on the path, makes the parent folders, writes
 * the file and sets its time. A refusal is printed and becomes false, which the loop counts before
 * it goes on. OutputFolderFor and SelectedContentSize give the caller the destination and the
 * progress total.
 */
#include "unpacker.hpp"

#include "console.hpp"
#include "entry_content.hpp"
#include "folder_walk.hpp"
#include "glob.hpp"
#include "paths.hpp"
#include "time_stamp.hpp"

namespace pbo::tool {

namespace {

bool Selected(const std::vector<std::string>& only, const IndexedEntry& item) {
  return only.empty() || AnyGlobMatches(only, item.entry.Name);
}

// Holds what stays the same through one run. The file system, archive and settings are references
// and must outlive it; the time zone bias is asked for once, and content_ is a buffer reused from
// entry to entry.
class EntryWriter {
 public:
  EntryWriter(FileSystem& fs, const ArchiveFile& archive, const UnpackSettings& settings)
      : fs_(fs), archive_(archive), settings_(settings), bias_(fs.TimeZoneBiasMinutes()) {}

  // True when the entry's file has been written with its whole, intact content.
  bool Write(const IndexedEntry& item) {
    const std::string& name = item.entry.Name;
    if (!IsSafeEntryName(name)) {
      return Skip(name,
                  "not written: its name would lead outside the destination folder or to a device");
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const ContentResult result =
        ViewEntryContent(archive_.file.data(), archive_.file.size(), item, content_, data, size);
    // Only these two statuses keep the file from being written; a checksum mismatch goes on and is
    // reported at the end.
    if (result.status == ContentStatus::kPastEnd || result.status == ContentStatus::kDamaged) {
      return Skip(name, "not written: " + DescribeContentProblem(result));
    }
    // Tested before MakeFolders and WriteWholeFile, since either could follow a link out of the
    // output folder.
    if (LeadsThroughLink(name)) {
      return Skip(name, "not written: its path in the destination folder passes through a link");
    }
    const std::string path = settings_.outputFolder + kNativeSeparator + NativeName(name);
    const std::size_t lastSeparator = name.find_last_of('\\');
    // For a\b\c.sqf this makes a\b under the output folder. A name without '\' needs only the
    // output folder, which UnpackEntries has made.
    if (lastSeparator != std::string::npos) {
      const std::string folder =
          settings_.outputFolder + kNativeSeparator + NativeName(name.substr(0, lastSeparator));
      const IoResult made = fs_.MakeFolders(folder);
      if (!made)
        return Skip(name, "not written: cannot create folder " + folder + ": " + made.reason);
    }
    const IoResult written = fs_.WriteWholeFile(path, data, size);
    if (!written) return Skip(name, "not written: cannot write " + path + ": " + written.reason);
    FileTime time = 0;
    if (FileTimeFromPboTimeStamp(fs_, item.entry.TimeStamp, bias_, time)) {
      // A time that cannot be set leaves the file with the time of its writing.
      (void)fs_.SetLastWriteTime(path, time);
    }
    if (result.status == ContentStatus::kChecksumMismatch) {
      // Written all the same, as the library does, but never passed off as intact.
      return Skip(name, "written, but " + DescribeContentProblem(result));
    }
    return true;
  }

 private:
  // The folder may hold links from before (the tool, unlike the library, does not clear
  // it); writing through one could land outside the folder, so no entry goes through one.
  bool LeadsThroughLink(const std::string& name) {
    std::string path = settings_.outputFolder;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = name.find('\\', start);
      path += kNativeSeparator;
      path += NativeName(name.substr(start, end == std::string::npos ? end : end - start));
      if (fs_.IsLink(path)) return true;
      if (end == std::string::npos) return false;
      start = end + 1;
    }
  }

  // Returns false in every case, so that Write can report and give up in one statement.
  bool Skip(const std::string& name, const std::string& what) {
    PrintError(archive_.path, "entry " + name + ": " + what);
    return false;
  }

  FileSystem& fs_;
  const ArchiveFile& archive_;
  const UnpackSettings& settings_;
  std::int32_t bias_;
  std::vector<std::uint8_t> content_;
};

}  // namespace

std::string NativeName(const std::string& name) {
  std::string native = name;
  for (char& c : native) {
    if (c == '\\' || c == '/') c = kNativeSeparator;
  }
  return native;
}

std::string OutputFolderFor(const std::string& archivePath, const std::string& destination) {
  const std::string_view stem = WithoutExtension(LastComponent(archivePath));
  if (stem.empty() || IsDotName(stem)) return {};
  // mods/a.pbo gives mods/a without a destination; with the destination out/ it gives out, the
  // native separator and a.
  if (destination.empty()) return std::string(WithoutExtension(archivePath));
  std::string folder(WithoutTrailingSeparator(destination));
  if (folder.empty()) folder = destination;  // the root folder itself
  if (folder.back() != '/' && folder.back() != '\\') folder += kNativeSeparator;
  return folder + std::string(stem);
}

// Uses the same selection and the same sizes as the loop in UnpackEntries, so the progress
// reported there ends at exactly this total.
std::uint64_t SelectedContentSize(const ArchiveIndex& index, const std::vector<std::string>& only) {
  std::uint64_t total = 0;
  for (const IndexedEntry& item : index.entries) {
    if (Selected(only, item)) total += item.ContentSize();
  }
  return total;
}

UnpackSummary UnpackEntries(FileSystem& fs, const ArchiveFile& archive,
                            const UnpackSettings& settings) {
  UnpackSummary summary;
  const IoResult made = fs.MakeFolders(settings.outputFolder);
  if (!made) {
    PrintError(settings.outputFolder, "cannot create folder: " + made.reason);
    summary.failed = archive.index.entries.size();
    return summary;
  }
  EntryWriter writer(fs, archive, settings);
  std::uint64_t done = 0;
  for (const IndexedEntry& item : archive.index.entries) {
    if (!Selected(settings.only, item)) continue;
    if (writer.Write(item)) {
      ++summary.written;
    } else {
      ++summary.failed;
    }
    // Failed entries count as done too; otherwise the progress would stop short of its total.
    done += item.ContentSize();
    if (settings.onProgress) settings.onProgress(done);
  }
  return summary;
}

}  // namespace pbo::tool
