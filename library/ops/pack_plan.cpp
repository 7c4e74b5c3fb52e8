#include "pack_plan.hpp"

#include "archive_writer.hpp"
#include "core/archive_index.hpp"
#include "core/names.hpp"
#include "folder_walk.hpp"
#include "paths.hpp"
#include "time_stamp.hpp"

namespace pbo {

namespace {

// Takes each walked file into the table, under the limits of the format.
class TableBuilder {
 public:
  TableBuilder(FileSystem& fs, const PackOptions& options, PackPlan& plan)
      : fs_(fs), options_(options), plan_(plan), headerLength_(plan.header.size()) {}

  Status Add(const WalkedFile& file) {
    if (plan_.table.full()) return Status::Failed(StatusCode::kTooManyFiles, plan_.sourceRoot);
    if (file.name.size() > kMaxNameLength) {
      return Status::Failed(StatusCode::kNameTooLong, file.path);
    }
    // An entry every unpacker would refuse to write (a device name, ':', a control
    // character; possible in names on POSIX systems) would be lost from the archive
    // without a word later: it is refused now, before anything is written.
    if (!IsSafeEntryName(file.name)) return Status::Failed(StatusCode::kUnsafeFileName, file.path);
    if (file.size > kMaxArchiveBytes ||
        static_cast<std::uint64_t>(plan_.total) + file.size > kMaxArchiveBytes) {
      return Status::Failed(StatusCode::kFolderTooLarge, file.path);
    }
    const auto size = static_cast<std::int32_t>(file.size);
    PackMethod method = options_.methodFor ? options_.methodFor(file.name) : options_.method;
    // An empty file has no block either way: no compressed one can be smaller.
    if (size == 0 && options_.storeWhenNotSmaller) method = PackMethod::kStored;
    PboEntry entry;
    entry.Name = file.name;
    entry.TimeStamp = PboTimeStamp(fs_, file.lastWrite);
    entry.DataSize = size;
    if (method == PackMethod::kCompressed) {
      entry.PackingMethod = kCompressedMethod;
      entry.UnpackedSize = size;
    } else {
      entry.PackingMethod = kStoredMethod;
    }
    // Where this record's DataSize lies, to patch in a compressed block's real length.
    entry.DataSizeOffset =
        static_cast<std::int32_t>(headerLength_ + entry.Name.size() + kDataSizeFieldFromName);
    headerLength_ += entry.Name.size() + kRecordOverhead;
    plan_.total += size;
    plan_.table.Add(std::move(entry));
    plan_.files.push_back(file.path);
    return Status::Ok();
  }

 private:
  FileSystem& fs_;
  const PackOptions& options_;
  PackPlan& plan_;
  std::size_t headerLength_;  // bytes of the header before the next record
};

}  // namespace

Status PlanPack(FileSystem& fs, const std::string& source, const std::string& destination,
                const PackOptions& options, OperationObserver& observer, PackPlan& plan) {
  const std::size_t maxPath = options.maxPathLength;
  auto tooLong = [](const std::string& path) {
    return Status::Failed(StatusCode::kPathTooLong, path);
  };
  if (source.size() > maxPath) return tooLong(source);
  if (!fs.FolderExists(source)) return Status::Failed(StatusCode::kFolderMissing, source);
  if (options.archivePath.empty()) {
    if (destination.size() > maxPath) return tooLong(destination);
    if (!destination.empty() && !fs.FolderExists(destination)) {
      return Status::Failed(StatusCode::kFolderMissing, destination);
    }
  }
  observer.OnStage(Stage::kStarted);

  plan.sourceRoot = std::string(WithoutTrailingSeparator(source));
  plan.outputPath = options.archivePath.empty() ? PackedArchivePath(plan.sourceRoot, destination)
                                                : options.archivePath;
  if (plan.outputPath.size() > maxPath) return tooLong(plan.outputPath);

  observer.OnStage(Stage::kReadingEntries);
  plan.table.clear();
  plan.files.clear();
  plan.total = 0;
  plan.header = options.productEntry;
  if (!options.properties.empty()) {
    const std::vector<std::uint8_t> record = PropertiesRecord(options.properties);
    plan.header.insert(plan.header.end(), record.begin(), record.end());
  }
  WalkOptions walk;
  walk.exclude = options.exclude;
  walk.sortItems = options.sortItems;
  walk.ownOutput = plan.outputPath;
  walk.followFileLinks = options.followFileLinks;
  walk.onSkipped = [&](const Status& skipped) { observer.OnProblem(skipped); };
  TableBuilder builder(fs, options, plan);
  Status walked = WalkFolder(fs, plan.sourceRoot, walk,
                             [&](const WalkedFile& file) { return builder.Add(file); });
  if (!walked) return walked;
  const std::vector<std::uint8_t> records = WriteHeader(plan.table);
  plan.header.insert(plan.header.end(), records.begin(), records.end());
  return Status::Ok();
}

}  // namespace pbo
