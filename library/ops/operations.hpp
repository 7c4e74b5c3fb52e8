#pragma once
// The library's working operations, written once over the platform interface. Each takes
// its source and destination exactly as the caller passed them, checks them, does its
// work and returns what became of it; while it works it tells `observer` its stages,
// progress and the problems of single entries. Nothing is shown: the DLL and the tool
// each put the statuses into their own words. No exception leaves an operation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "archive_lock.hpp"
#include "block_compressor.hpp"
#include "core/archive_index.hpp"
#include "core/layout.hpp"
#include "paths.hpp"
#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

// For callers whose system takes paths of any length and reports the ones it refuses.
inline constexpr std::size_t kNoPathLimit = std::numeric_limits<std::size_t>::max();

struct UnpackOptions {
  // The folder to fill, when the caller names it itself; otherwise it is named after the
  // archive (without its extension), inside the destination or beside the archive.
  std::string outputFolder;
  // Delete an existing folder of that name first (the library's rule). Without it the
  // entries are laid into what is there, and no entry is written through a link met in
  // the folder.
  bool clearFolder = true;
  // Write every entry without following a link (FileSystem::OpenFolderForWriting): a
  // folder that is a link is refused, a link or second hard link at an entry's name is
  // replaced, never written through. The library clears its folder first and writes in
  // place, as it always did.
  bool neverFollowLinks = false;
  // Write a stored entry whose block runs past the end of the archive as far as it goes
  // (the library's rule), or leave it unwritten. It counts as an entry that failed either
  // way.
  bool writeCutShort = true;
  // Read the header properties of later archives (their entries follow them). Without it
  // an archive that starts with properties is refused before anything is written: a caller
  // that repacks what it unpacked would lose them.
  bool readProperties = false;
  // Entries to write; the others are passed over (their data is not read). Empty: every
  // entry.
  std::function<bool(const PboEntry& entry)> select;
  std::size_t maxPathLength = kMaxPathLength;
};

// Unpacks the archive `source` into its folder, each entry's content taken from its own
// data block, in header order. An entry that cannot be written whole (damaged, cut short,
// an unsafe name, a path too long, a file or folder the system refuses) is reported to the
// observer and the others are still written; the run then ends with kEntriesNotWritten.
// A checksum that disagrees, or compressed data that ends before its block, is reported
// and the content written all the same. Failures of the archive or the output folder end
// the run at once.
// Stopped by the observer it ends with kInterrupted, having removed the output folder
// when it created it (with the parents it made for it); a folder that was there before
// keeps the entries written into it so far, each one whole.
Status UnpackArchive(FileSystem& fs, const std::string& source, const std::string& destination,
                     const UnpackOptions& options, OperationObserver& observer);

enum class PackMethod { kStored, kCompressed };

struct PackOptions {
  // How each file is packed, by its name inside the archive. Empty: every entry as
  // `method`.
  std::function<PackMethod(std::string_view name)> methodFor;
  PackMethod method = PackMethod::kCompressed;
  // Files and folders to leave out, by their name inside the archive ('\'-separated); a
  // folder left out is not entered.
  std::function<bool(std::string_view name, bool isFolder)> exclude;
  // List each folder's items in the order of ListedBefore instead of the system's own,
  // so one tree gives one archive on every system.
  bool sortItems = false;
  // Pack a link to a file as the file it leads to (the library's rule), or leave every
  // link out, each told to the observer as a problem.
  bool followFileLinks = true;
  // The archive to write, when the caller names it itself; otherwise it is named after
  // the folder with ".pbo", inside the destination or beside the folder.
  std::string archivePath;
  // A header-properties record to write before the entries (none when empty), and the
  // SHA-1 trailer of later archives after the last block.
  HeaderProperties properties;
  bool sha1Trailer = false;
  // A product entry to write before the records, byte for byte (kProductEntrySize bytes;
  // none when empty), as the archive being replaced had it. Not with `properties`.
  std::vector<std::uint8_t> productEntry;
  // Called with the new archive's temporary path once it is complete and closed, before it
  // takes the archive's place; a failed status rolls the pack back and is returned. For a
  // caller that reads the archive back to check it (the library's own packers do not).
  std::function<Status(const std::string& temporaryArchive)> checkBeforeCommit;
  // The archive's lock, when the caller took it itself before it read the archive (and
  // holds it until the pack has returned): the pack takes none of its own, and puts the
  // new archive in place only while the archive is still what the caller remembered of
  // it (ArchiveLock). Its archive must be `archivePath`. Null: the pack locks the archive
  // while it writes it.
  ArchiveLock* archiveLock = nullptr;
  // An entry packed compressed whose block comes out no smaller than its file is stored
  // instead (its file's bytes, its record a stored entry's: what packing the file stored
  // gives), and so is an empty file packed compressed. Off: every entry packed compressed
  // keeps its block whatever its length, as the library's own packers and their callers
  // expect. The progress is the same either way.
  bool storeWhenNotSmaller = false;
  // Entries whose block, as the compressor hands it, is written as it is whatever
  // storeWhenNotSmaller says: a block copied from the archive being replaced keeps its
  // method, as the entry had it. Empty: none.
  std::function<bool(std::string_view name)> blockAsHanded;
  // Compresses the blocks; null: each on the calling thread, in turn.
  BlockCompressor* compressor = nullptr;
  // Without a compressor: worker threads that compress the files ahead, a file each, while
  // the calling thread writes the blocks in turn (no entry is split over threads). The
  // archive, the progress, the stop questions and the failures are those of the calling
  // thread alone, which 1 asks for.
  unsigned entryWorkers = 1;
  std::size_t maxPathLength = kMaxPathLength;
};

// Packs every file below the folder `source` into an archive. An archive already there is
// kept under its name with ".bak" appended; a failed pack, or one the observer stops
// (kInterrupted), puts everything back as it was.
// The new archive is written under a temporary name beside it and takes its place only
// when complete; while it is written a lock file keeps other writers of the same archive
// out (they fail at once with kArchiveBusy). See archive_writer.hpp.
//
// The walk lists every file below the source, hidden, system and read-only ones too, a
// sub-folder's files at the sub-folder's place. A linked folder is not walked into (it may
// lead back up the tree or out of it); a linked file is packed as the file it leads to
// unless followFileLinks is off; pipes, sockets and devices are never opened. Each item
// left out so is told to the observer as a problem (kLinkNotPacked and the like).
// When the archive is written inside the source folder, the archive it replaces and its
// backups are left out. More than 9999 files, a name longer than 255 characters, or more
// than 2 GiB of content are refused before anything on disk changes.
Status PackFolder(FileSystem& fs, const std::string& source, const std::string& destination,
                  const PackOptions& options, OperationObserver& observer);

// The library's two packers: every entry stored, or every entry compressed.
Status PackStored(FileSystem& fs, const std::string& source, const std::string& destination,
                  OperationObserver& observer);
Status PackCompressed(FileSystem& fs, const std::string& source, const std::string& destination,
                      OperationObserver& observer);
// The library's unpacker, with the library's rules.
Status UnpackArchive(FileSystem& fs, const std::string& source, const std::string& destination,
                     OperationObserver& observer);

}  // namespace pbo
