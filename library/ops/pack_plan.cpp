#include "pack_plan.hpp"

#include "archive_writer.hpp"
#include "paths.hpp"
#include "progress.hpp"
#include "report.hpp"
#include "time_stamp.hpp"

namespace pbo {

namespace {

class Walk {
 public:
  Walk(FileSystem& fs, Reporter& reporter, PackKind kind, PackPlan& plan)
      : fs_(fs), reporter_(reporter), kind_(kind), plan_(plan) {}

  bool Collect(const std::string& folder) {
    std::vector<FolderItem> items;
    const IoResult listed = fs_.ListFolder(folder, items);
    if (!listed) return Fail(FailureText("Cannot list folder", folder, listed.reason));
    for (const FolderItem& item : items) {
      if (item.name.empty() || item.name == "." || item.name == "..") continue;
      const std::string path = folder + '\\' + item.name;
      if (item.isFolder) {
        if (!item.isLink && !Collect(path)) return false;
      } else if (!IsOwnOutput(path) && !AddFile(path, item)) {
        return false;
      }
    }
    return true;
  }

 private:
  // The archive being replaced and its backups, met when the destination lies inside the
  // source: they are this pack's own files, not content.
  bool IsOwnOutput(const std::string& path) const {
    const std::string& output = plan_.outputPath;
    if (path.size() < output.size() || path.compare(0, output.size(), output) != 0) return false;
    const std::string_view rest = std::string_view(path).substr(output.size());
    return rest.empty() || rest == ".bak" || rest.starts_with(".bak.old");
  }

  bool Fail(const std::string& text) {
    reporter_.ShowError(text);
    return false;
  }

  bool AddFile(const std::string& path, const FolderItem& item) {
    if (plan_.table.full()) {
      return Fail(FailureText("An archive holds at most 9999 files; this folder has more",
                              plan_.sourceRoot));
    }
    std::string name = path.substr(plan_.sourceRoot.size() + 1);
    if (name.size() > kMaxNameLength) {
      return Fail(FailureText("File name is longer than 255 characters", path));
    }
    if (item.size > kMaxArchiveBytes ||
        static_cast<std::uint64_t>(plan_.total) + item.size > kMaxArchiveBytes) {
      return Fail(FailureText("An archive holds at most 2 GiB; the folder is larger at", path));
    }
    const auto size = static_cast<std::int32_t>(item.size);
    PboEntry entry;
    entry.Name = std::move(name);
    entry.TimeStamp = PboTimeStamp(fs_, item.lastWrite);
    entry.DataSize = size;
    if (kind_ == PackKind::kCompressed) {
      entry.PackingMethod = kCompressedMethod;
      entry.UnpackedSize = size;
      entry.DataSizeOffset =
          static_cast<std::int32_t>(headerLength_ + entry.Name.size() + kDataSizeFieldFromName);
      headerLength_ += entry.Name.size() + kRecordOverhead;
    } else {
      entry.PackingMethod = kStoredMethod;
    }
    plan_.total += size;
    plan_.table.Add(std::move(entry));
    return true;
  }

  FileSystem& fs_;
  Reporter& reporter_;
  PackKind kind_;
  PackPlan& plan_;
  std::size_t headerLength_ = 0;  // bytes of the records listed so far
};

}  // namespace

bool PlanPack(FileSystem& fs, Reporter& reporter, const std::string& source,
              const std::string& destination, PackKind kind, PackPlan& plan) {
  auto refuse = [&](const std::string& text) {
    reporter.ShowError(text);
    return false;
  };
  auto tooLong = [&](const std::string& path) {
    return refuse(FailureText("Path is longer than 255 characters", path));
  };
  if (source.size() > kMaxPathLength) return tooLong(source);
  if (!fs.FolderExists(source)) return refuse(FolderMissingText(source));
  if (destination.size() > kMaxPathLength) return tooLong(destination);
  if (!destination.empty() && !fs.FolderExists(destination)) {
    return refuse(FolderMissingText(destination));
  }

  reporter.SetProgressRange(0, kProgressBarMax);
  reporter.SetProgressPos(0);

  plan.sourceRoot = std::string(WithoutTrailingSeparator(source));
  const std::string archiveName = std::string(LastComponent(plan.sourceRoot)) + ".pbo";
  plan.outputPath =
      destination.empty() ? plan.sourceRoot + ".pbo" : JoinPath(destination, archiveName);
  if (plan.outputPath.size() > kMaxPathLength) return tooLong(plan.outputPath);

  reporter.SetLabelText("read entries");
  plan.table.clear();
  plan.total = 0;
  return Walk(fs, reporter, kind, plan).Collect(plan.sourceRoot);
}

bool ReadEntryContent(FileSystem& fs, Reporter& reporter, const PackPlan& plan,
                      const PboEntry& entry, std::int32_t expectedSize,
                      std::vector<std::uint8_t>& content) {
  const std::string path = plan.sourceRoot + '\\' + entry.Name;
  const IoResult read = fs.ReadWholeFile(path, content);
  if (!read) {
    reporter.ShowError(FailureText("Cannot read file", path, read.reason));
    return false;
  }
  if (content.size() != static_cast<std::size_t>(expectedSize)) {
    reporter.ShowError(FailureText("File changed its length while it was being packed", path));
    return false;
  }
  return true;
}

}  // namespace pbo
