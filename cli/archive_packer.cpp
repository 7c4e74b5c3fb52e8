/*
 * Writes source files into one archive. PackFiles builds the whole header in memory and appends
 * it, then the blocks follow in the same order, stored or compressed. Compressed lengths are
 * unknown when the header is written, so BuildTable notes where each DataSize field lies and
 * WriteCompressedBlocks fills it in later. The optional trailer comes after the commit, because it
 * hashes the finished file.
 */
#include "archive_packer.hpp"

#include <algorithm>
#include <cstdio>

#include "archive_index.hpp"
#include "archive_writer.hpp"
#include "block_pipeline.hpp"
#include "bytes.hpp"
#include "console.hpp"
#include "layout.hpp"
#include "mapped_file.hpp"
#include "sha1.hpp"
#include "time_stamp.hpp"

namespace pbo::tool {

namespace {

// The entry table in file order, with DataSizeOffset counted from the start of the
// archive (after the properties record, when there is one).
EntryTable BuildTable(FileSystem& fs, const std::vector<SourceFile>& files, bool compress,
                      std::size_t headerStart) {
  EntryTable table;
  // Running offset of the next record. If it stands at 30 and the name is "a.txt", that entry's
  // DataSize field is at 35 + kDataSizeFieldFromName and the next record starts at 35 +
  // kRecordOverhead.
  std::size_t headerLength = headerStart;
  for (const SourceFile& file : files) {
    PboEntry entry;
    entry.Name = file.name;
    entry.TimeStamp = PboTimeStamp(fs, file.lastWrite);
    entry.DataSize = static_cast<std::int32_t>(file.size);
    if (compress) {
      entry.PackingMethod = kCompressedMethod;
      // DataSize holds the file's length only until the real block length is patched over it;
      // UnpackedSize keeps the content length.
      entry.UnpackedSize = entry.DataSize;
      entry.DataSizeOffset =
          static_cast<std::int32_t>(headerLength + entry.Name.size() + kDataSizeFieldFromName);
    }
    headerLength += entry.Name.size() + kRecordOverhead;
    table.Add(std::move(entry));
  }
  return table;
}

bool WriteStoredBlocks(const std::vector<SourceFile>& files, ArchiveWriter& writer,
                       const PackSettings& settings) {
  std::uint64_t done = 0;
  for (const SourceFile& file : files) {
    if (file.size == 0) continue;
    MappedFile content;
    std::string reason;
    if (!content.Open(file.path, reason)) {
      PrintError(file.path, "cannot read file: " + reason);
      return false;
    }
    // The header already states the length, and readers find later blocks by adding lengths up: 90
    // bytes written where 100 were announced would make every later block be looked for 10 bytes
    // too far.
    if (content.size() != file.size) {
      PrintError(file.path, "the file changed its length while it was being packed");
      return false;
    }
    if (!writer.Append(content.data(), content.size())) return false;
    done += file.size;
    if (settings.onProgress) settings.onProgress(done);
  }
  return true;
}

bool WriteCompressedBlocks(const std::vector<SourceFile>& files, const EntryTable& table,
                           ArchiveWriter& writer, const PackSettings& settings) {
  // An empty file keeps DataSize 0 and has no block, not even a checksum.
  std::vector<BlockJob> jobs;
  // Maps a job number back to its table index, as empty files get no job: sizes 10, 0 and 7 give
  // two jobs and entryOf {0, 2}.
  std::vector<std::size_t> entryOf;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].size == 0) continue;
    jobs.push_back(BlockJob{files[i].path, files[i].size});
    entryOf.push_back(i);
  }
  PipelineOptions options;
  options.threads = settings.threads;
  options.maxInFlight = 2 * static_cast<std::size_t>(settings.threads);
  options.onProgress = settings.onProgress;
  // The patch goes to the entry's own DataSize field, at an absolute offset that already counts a
  // properties record.
  auto consume = [&](std::size_t job, std::vector<std::uint8_t>& block) {
    const PboEntry& entry = table[entryOf[job]];
    return writer.Append(block.data(), block.size()) &&
           writer.PatchLe32(static_cast<std::uint64_t>(entry.DataSizeOffset),
                            static_cast<std::uint32_t>(block.size()));
  };
  PipelineFailure failure;
  if (CompressInOrder(jobs, options, consume, failure)) return true;
  // A failed write has been reported by the writer already.
  if (!failure.error.empty()) PrintError(failure.path, failure.error);
  return false;
}

// The digest covers the final header, so it can only be formed once every DataSize has
// been patched in: the finished archive is read back through a mapping and the trailer
// appended. A failure here leaves a complete archive without a trailer.
bool AppendSha1Trailer(const std::string& outputPath) {
  MappedFile archive;
  std::string reason;
  if (!archive.Open(outputPath, reason)) {
    PrintError(outputPath, "cannot read the archive back for its SHA-1: " + reason);
    return false;
  }
  const Sha1Digest digest = ComputeSha1(archive.data(), archive.size());
  // Lets go of the mapping before the same file is opened for appending; the digest is a copy and
  // no longer needs it.
  archive = MappedFile();
  std::uint8_t trailer[kSha1TrailerSize] = {};
  std::copy(digest.begin(), digest.end(), trailer + 1);
  std::FILE* file = std::fopen(outputPath.c_str(), "ab");
  const bool written =
      file != nullptr && std::fwrite(trailer, 1, sizeof trailer, file) == sizeof trailer;
  // Closes the file even after a short write. The result counts too, since buffered bytes may fail
  // to reach the disk only at this point.
  const bool closed = file != nullptr && std::fclose(file) == 0;
  if (!written || !closed) {
    PrintError(outputPath, "cannot append the SHA-1 trailer; the archive is complete without it");
    return false;
  }
  return true;
}

}  // namespace

// ReadProperties stops at the first empty key, so a pair with an empty key would hide those after
// it, and a zero byte inside a text would split it. The pair "ab", "c" adds 3 + 2 bytes, and the
// closing empty key one more.
std::vector<std::uint8_t> PropertiesRecord(
    const std::vector<std::pair<std::string, std::string>>& properties) {
  std::vector<std::uint8_t> record(kRecordOverhead, 0);
  WriteLe32(record.data() + 1, static_cast<std::uint32_t>(kPropertiesMethod));
  auto appendText = [&](const std::string& text) {
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
  };
  for (const auto& [key, value] : properties) {
    appendText(key);
    appendText(value);
  }
  record.push_back(0);
  return record;
}

bool PackFiles(FileSystem& fs, const std::vector<SourceFile>& files, const std::string& outputPath,
               const PackSettings& settings) {
  std::vector<std::uint8_t> header;
  if (!settings.properties.empty()) header = PropertiesRecord(settings.properties);
  // Must run before the records are added to the header: header.size() is here the length of the
  // properties record alone, or 0 without one, and every DataSizeOffset counts from it.
  const EntryTable table = BuildTable(fs, files, settings.compress, header.size());
  const std::vector<std::uint8_t> records = WriteHeader(table);
  header.insert(header.end(), records.begin(), records.end());

  ConsoleReporter reporter;
  ArchiveWriter writer(fs, reporter, outputPath);
  if (!writer.Open() || !writer.Append(header.data(), header.size())) return false;
  const bool written = settings.compress ? WriteCompressedBlocks(files, table, writer, settings)
                                         : WriteStoredBlocks(files, writer, settings);
  if (!written || !writer.Commit()) return false;
  // The archive is already in place here, so false from the trailer step does not mean that no
  // archive was written.
  return !settings.sha1Trailer || AppendSha1Trailer(outputPath);
}

}  // namespace pbo::tool
