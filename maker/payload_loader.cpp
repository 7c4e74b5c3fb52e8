#include "payload_loader.hpp"

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "core/layout.hpp"
#include "core/names.hpp"
#include "core/sha1.hpp"
#include "ops/archive_writer.hpp"
#include "ops/folder_walk.hpp"
#include "ops/paths.hpp"
#include "payload/manifest.hpp"
#include "pe/bitmap_file.hpp"
#include "pe/icon_file.hpp"
#include "pe/image.hpp"
#include "text_1252.hpp"
#include "version_text.hpp"

namespace pbo::maker {

std::optional<std::string> ProjectPath(const std::string& projectFolder, const std::string& value,
                                       const LoadOptions& options) {
  std::string path = value;
  if (!options.namesAreUtf8) {
    const std::optional<std::string> local = Utf8To1252(value);
    if (!local) return std::nullopt;
    path = *local;
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  const bool absolute = (!path.empty() && path[0] == '\\') || (path.size() > 1 && path[1] == ':');
  return absolute ? path : JoinPath(projectFolder, path);
}

std::vector<ProjectInput> ProjectInputs(const PatchProject& project,
                                        const std::string& projectFolder,
                                        const LoadOptions& options) {
  std::vector<ProjectInput> inputs;
  const auto add = [&](std::string field, const std::string& value, bool folder) {
    if (value.empty()) return;
    if (std::optional<std::string> path = ProjectPath(projectFolder, value, options)) {
      inputs.push_back({std::move(field), value, std::move(*path), folder});
    }
  };
  add("description", project.description, false);
  add("banner", project.banner, false);
  add("icon", project.icon, false);
  for (std::size_t i = 0; i < project.targets.size(); ++i) {
    const ProjectTarget& target = project.targets[i];
    const std::string field = "target " + std::to_string(i + 1);
    add(field + ": files", target.files, true);
    add(field + ": from", target.from, false);
    // `to` is an archive or a folder; taken as a folder unless named as an archive, so
    // that nothing is written inside it either.
    const bool archive =
        target.to.size() > 4 && SameName(target.to.substr(target.to.size() - 4), ".pbo");
    add(field + ": to", target.to, !archive);
  }
  return inputs;
}

namespace {

class Checker {
 public:
  Checker(FileSystem& fs, const std::string& folder, const LoadOptions& options,
          std::vector<ProjectProblem>& problems)
      : fs_(fs), folder_(folder), options_(options), problems_(problems) {}

  bool failed() const noexcept { return failed_; }
  // The problems reported so far, to tell whether one step added any.
  std::size_t problems() const noexcept { return problems_.size(); }

  void Problem(const std::string& field, const std::string& message) {
    problems_.push_back({field, message});
    failed_ = true;
  }

  // A one-line text of the runner's windows, in the runner's code page.
  std::string Text(const std::string& field, const std::string& value, bool required,
                   std::size_t most = kMostTextLength) {
    if (value.empty()) {
      if (required) Problem(field, "missing");
      return {};
    }
    std::string bad;
    const std::optional<std::string> text = Utf8To1252(value, &bad);
    if (!text) {
      Problem(field, bad.empty() ? "\"" + value + "\" is not UTF-8 text"
                                 : "\"" + value + "\": the character \"" + bad +
                                       "\" is not in the Windows-1252 code page the patch "
                                       "runner shows its texts in");
      return {};
    }
    if (std::any_of(text->begin(), text->end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
      Problem(field, "\"" + value + "\" holds a line break or another control character");
      return {};
    }
    if (text->size() > most) {
      Problem(field, "longer than " + std::to_string(most) + " characters");
      return {};
    }
    return *text;
  }

  // A path of the project, as the file system interface takes it.
  std::string PathOf(const std::string& field, const std::string& value) {
    std::optional<std::string> path = ProjectPath(folder_, value, options_);
    if (!path) {
      Problem(field, "\"" + value + "\" cannot be named in this system's code page");
      return {};
    }
    return *path;
  }

  // The bytes of a file the project names, at most `most` of them.
  std::optional<std::vector<std::uint8_t>> File(const std::string& field, const std::string& value,
                                                std::size_t most) {
    if (value.empty()) {
      Problem(field, "missing");
      return std::nullopt;
    }
    const std::string path = PathOf(field, value);
    if (path.empty()) return std::nullopt;
    if (!fs_.FileExists(path)) {
      Problem(field, value + ": no such file");
      return std::nullopt;
    }
    std::unique_ptr<FileView> view;
    if (!Bounded(field, value, path, most, view)) return std::nullopt;
    return std::vector<std::uint8_t>(view->data(), view->data() + view->size());
  }

  // The bytes the folder of one target's files holds, for the progress notices' whole;
  // nothing is reported, the loading itself reports what is wrong.
  std::uint64_t FolderBytes(const std::string& value) {
    if (value.empty()) return 0;
    const std::string path = PathOf("", value);
    if (path.empty() || !fs_.FolderExists(path)) return 0;
    std::uint64_t bytes = 0;
    WalkOptions walk;
    walk.sortItems = true;
    walk.followFileLinks = false;
    WalkFolder(fs_, path, walk, [&](const WalkedFile& file) {
      bytes += file.size;
      return Status::Ok();
    });
    return bytes;
  }

  void ExpectBytes(std::uint64_t total) noexcept { total_ = total; }

  // True when `value` names a folder (nothing is reported).
  bool IsFolder(const std::string& value) {
    const std::optional<std::string> path = ProjectPath(folder_, value, options_);
    return path && fs_.FolderExists(*path);
  }

  // Every entry of the archive `value` names, handed to `each` (ReadVersionEntries); false
  // with the problem reported when the archive cannot be read whole. Held at once: the
  // archive's view (mapped where the system can) and one decoded entry; what `each` keeps
  // is its own.
  bool Version(const std::string& field, const std::string& value, const VersionEntryReader& each) {
    const std::string path = PathOf(field, value);
    if (path.empty()) return false;
    if (fs_.FolderExists(path)) {
      Problem(field, value + ": a folder, not an archive");
      return false;
    }
    if (!fs_.FileExists(path)) {
      Problem(field, value + ": no such file");
      return false;
    }
    std::unique_ptr<FileView> view;
    if (!Bounded(field, value, path, kMaxArchiveBytes, view)) return false;
    const std::string fault =
        ReadVersionEntries(std::span<const std::uint8_t>(view->data(), view->size()), each);
    if (!fault.empty()) {
      Problem(field, value + ": " + fault);
      return false;
    }
    return true;
  }

  // The folder of one target's files, each as a payload file below `base`. With `keep`,
  // each file read is offered to it first (its name in the runner's code page and its
  // bytes) and taken only when it says so; an empty folder is then no fault.
  void Files(const std::string& field, const std::string& value, const std::string& base,
             std::vector<PayloadFile>& files,
             const std::function<bool(const std::string& name,
                                      std::span<const std::uint8_t> bytes)>& keep = {}) {
    if (value.empty()) {
      Problem(field, "missing");
      return;
    }
    const std::string path = PathOf(field, value);
    if (path.empty()) return;
    if (!fs_.FolderExists(path)) {
      Problem(field, value + ": no such folder");
      return;
    }
    std::size_t count = 0;
    // Each file by its folded name: Windows writes names equal but for letter case as one
    // file, so the runner would lay only the last of them over the archive.
    std::map<std::string, std::string> seen;
    WalkOptions walk;
    walk.sortItems = true;
    walk.followFileLinks = false;
    walk.onSkipped = [&](const Status& skipped) {
      Problem(field, skipped.path + ": a link or a special file, which a patch never carries");
    };
    const Status walked = WalkFolder(fs_, path, walk, [&](const WalkedFile& file) {
      // Past the format's limit nothing more is read; the count alone is reported.
      if (++count > kMaxEntries) return Status::Ok();
      std::string shown = value + "/" + file.name;
      std::replace(shown.begin(), shown.end(), '\\', '/');
      std::string name = file.name;
      if (options_.namesAreUtf8) {
        std::string bad;
        const std::optional<std::string> local = Utf8To1252(file.name, &bad);
        if (!local) {
          Problem(field, shown + (bad.empty() ? ": the name is not UTF-8 text"
                                              : ": the character \"" + bad +
                                                    "\" of the name is not in the Windows-1252 "
                                                    "code page the runner writes names in: "
                                                    "rename the file"));
          return Status::Ok();
        }
        name = *local;
      } else if (name.find('?') != std::string::npos) {
        // No file name holds '?': the system's listing put it for each character its code
        // page lacks, and the name as listed opens nothing.
        Problem(field, NameOutsideCodePage(value, file.name, file.path));
        return Status::Ok();
      }
      if (name.size() > kMaxNameLength || !IsSafeEntryName(name)) {
        Problem(field,
                shown + (name.size() > kMaxNameLength
                             ? ": the name is longer than " + std::to_string(kMaxNameLength) +
                                   " characters, the archive format's limit"
                             : ": the name cannot stand in an archive"));
        return Status::Ok();
      }
      const auto [earlier, first] = seen.emplace(FoldedName(name), shown);
      if (!first) {
        Problem(field, shown + ": the same name as " + earlier->second +
                           " once letter case is ignored, as Windows ignores it");
        return Status::Ok();
      }
      // The payload is held in memory whole: the file that does not fit is named, and no
      // file is read after it (each would fail alike).
      if (outOfMemory_) return Status::Ok();
      try {
        std::unique_ptr<FileView> view;
        if (!Bounded(field, shown, file.path, pe::kMostImageBytes, view)) return Status::Ok();
        if (keep && !keep(name, std::span<const std::uint8_t>(view->data(), view->size()))) {
          Skipped(view->size());
          return Status::Ok();
        }
        files.push_back({base + "\\" + name, Copy(*view)});
      } catch (const std::bad_alloc&) {
        Problem(field, shown + ": not enough memory to hold it with the patch's other files");
        outOfMemory_ = true;
      }
      return Status::Ok();
    });
    if (!walked && !options_.namesAreUtf8 && walked.path.size() > path.size() + 1 &&
        walked.path.compare(0, path.size(), path) == 0 &&
        walked.path.find('?', path.size()) != std::string::npos) {
      // A folder whose name the listing gave with '?' cannot be listed by that name.
      Problem(field, NameOutsideCodePage(value, walked.path.substr(path.size() + 1), walked.path));
    } else if (!walked) {
      Problem(field,
              walked.path + ": " + (walked.reason.empty() ? "cannot be read" : walked.reason));
    }
    if (count > kMaxEntries) {
      Problem(field, value + ": " + std::to_string(count) + " files; an archive holds at most " +
                         std::to_string(kMaxEntries));
    } else if (count == 0 && !keep && walked) {
      Problem(field, value + ": no files; a target needs at least one");
    }
  }

 private:
  // Views the file at `path` (`shown` as the project names it) when it is a regular file of
  // at most `most` bytes, both known before a byte is read: a pipe would hold the reader
  // up for ever and a device or a huge file fill the memory.
  bool Bounded(const std::string& field, const std::string& shown, const std::string& path,
               std::uint64_t most, std::unique_ptr<FileView>& view) {
    ReadRefusal refusal = ReadRefusal::kNone;
    const IoResult read = fs_.ViewBoundedFile(path, most, view, refusal);
    if (read) return true;
    Problem(field, shown + (refusal == ReadRefusal::kNotRegular ? ": not a regular file"
                            : refusal == ReadRefusal::kTooLarge
                                ? ": larger than " + std::to_string(most >> 10) + " KB"
                                : ": " + read.reason));
    return false;
  }

  // A file whose name the system's code page cannot hold, named as it is written.
  // `name` is relative to the folder `value` names; `path` is where the system finds it.
  std::string NameOutsideCodePage(const std::string& value, std::string name,
                                  const std::string& path) {
    if (options_.nameAsWritten) {
      if (const std::optional<std::string> written = options_.nameAsWritten(path)) {
        const std::size_t slash = name.find_last_of('\\');
        name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + *written;
      }
    }
    std::string shown = value + "/" + name;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return shown + ": the name is not in the " + options_.codePage +
           " code page this system reads names in: rename the file";
  }

  // A file's bytes, copied a slice at a time when someone is told of the progress: a
  // single large file would otherwise show none.
  std::vector<std::uint8_t> Copy(const FileView& view) {
    if (!options_.onRead) return std::vector<std::uint8_t>(view.data(), view.data() + view.size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(view.size());
    for (std::size_t at = 0; at < view.size(); at += kProgressSlice) {
      const std::size_t slice = std::min(kProgressSlice, view.size() - at);
      bytes.insert(bytes.end(), view.data() + at, view.data() + at + slice);
      read_ += slice;
      // A file may have grown since the folder was measured: never more than the whole.
      options_.onRead(read_, std::max(read_, total_));
    }
    if (view.size() == 0) options_.onRead(read_, std::max(read_, total_));
    return bytes;
  }

  // A file read and left out (the same in both versions), counted as read.
  void Skipped(std::size_t size) {
    if (!options_.onRead) return;
    read_ += size;
    options_.onRead(read_, std::max(read_, total_));
  }

  FileSystem& fs_;
  std::string folder_;
  LoadOptions options_;
  std::vector<ProjectProblem>& problems_;
  bool failed_ = false;
  bool outOfMemory_ = false;
  std::uint64_t read_ = 0;
  std::uint64_t total_ = 0;
};

bool EndsWithPbo(std::string_view name) {
  return name.size() > 4 && SameName(name.substr(name.size() - 4), ".pbo");
}

void CheckBanner(Checker& check, const std::string& value, const std::vector<std::uint8_t>& bytes) {
  const std::string problem = BannerProblem(bytes);
  if (!problem.empty()) check.Problem("banner", value + ": " + problem);
}

// What one target adds to the payload.
struct TargetLoad {
  std::vector<PayloadFile> files;
  payload::TargetDetails details;
  bool detailed = false;                // a base or removals to record
  std::optional<VersionCounts> counts;  // with a base read whole
};

// Whether the entry named `name` (folded `folded`) of the newer version differs from the
// base's entry of that name, by size and content; true for one the base lacks.
bool NewOrChanged(const payload::TargetDetails& details,
                  const std::map<std::string, std::size_t>& byName, const std::string& folded,
                  std::uint64_t size, const Sha1Digest& digest) {
  const auto found = byName.find(folded);
  if (found == byName.end()) return true;
  const payload::BaseEntry& was = details.base[found->second];
  return was.size != size || was.sha1 != digest;
}

// Reads `from`, `to`, `files` and `remove` of one target (field "target N", payload folder
// `base`) as LoadPayload describes them.
void LoadTarget(Checker& check, const ProjectTarget& target, const std::string& field,
                const std::string& base, TargetLoad& load) {
  const std::size_t problemsBefore = check.problems();
  const bool hasFrom = !target.from.empty();
  const bool hasTo = !target.to.empty();
  payload::TargetDetails& details = load.details;
  std::map<std::string, std::size_t> baseByName;  // folded name -> index in details.base
  bool baseRead = false;
  if (hasFrom) {
    details.hasBase = true;
    baseRead = check.Version(field + ": from", target.from,
                             [&](const payload::BaseEntry& entry, std::span<const std::uint8_t>) {
                               baseByName.emplace(FoldedName(entry.name), details.base.size());
                               details.base.push_back(entry);
                             });
  }

  // The entries of `from` that `to` no longer holds, in the base's order.
  std::vector<std::string> dropped;
  if (hasTo && !hasFrom) {
    check.Problem(field + ": to", "to needs from: the version it is compared with");
  } else if (hasTo && baseRead) {
    const std::size_t before = check.problems();
    std::set<std::string> newer;  // folded names of every entry of `to`
    if (check.IsFolder(target.to)) {
      check.Files(field + ": to", target.to, base, load.files,
                  [&](const std::string& name, std::span<const std::uint8_t> bytes) {
                    const std::string folded = FoldedName(name);
                    newer.insert(folded);
                    return NewOrChanged(details, baseByName, folded, bytes.size(),
                                        ComputeSha1(bytes.data(), bytes.size()));
                  });
    } else {
      check.Version(
          field + ": to", target.to,
          [&](const payload::BaseEntry& entry, std::span<const std::uint8_t> content) {
            const std::string folded = FoldedName(entry.name);
            newer.insert(folded);
            if (!NewOrChanged(details, baseByName, folded, entry.size, entry.sha1)) return;
            if (!IsSafeEntryName(entry.name)) {
              check.Problem(field + ": to", target.to + ": the entry \"" + entry.name +
                                                "\" cannot be written: its name would leave "
                                                "the archive's folder");
              return;
            }
            try {
              load.files.push_back({base + "\\" + entry.name,
                                    std::vector<std::uint8_t>(content.begin(), content.end())});
            } catch (const std::bad_alloc&) {
              check.Problem(field + ": to", target.to + ": " + entry.name +
                                                ": not enough memory to hold it with the "
                                                "patch's other files");
            }
          });
    }
    // Only a version read whole tells which entries it lacks.
    if (check.problems() == before) {
      for (const payload::BaseEntry& entry : details.base) {
        if (newer.count(FoldedName(entry.name)) == 0) dropped.push_back(entry.name);
      }
    }
  }

  if (!target.files.empty()) {
    std::vector<PayloadFile> laid;
    check.Files(field + ": files", target.files, base, laid);
    if (!hasTo) {
      load.files = std::move(laid);
    } else {
      // A file of `files` replaces the computed one of the same folded name, or adds.
      std::map<std::string, std::size_t> computed;
      for (std::size_t i = 0; i < load.files.size(); ++i) {
        computed.emplace(FoldedName(load.files[i].relativePath), i);
      }
      for (PayloadFile& file : laid) {
        const auto found = computed.find(FoldedName(file.relativePath));
        if (found != computed.end()) {
          load.files[found->second] = std::move(file);
        } else {
          load.files.push_back(std::move(file));
        }
      }
    }
  } else if (!hasTo && target.remove.empty()) {
    check.Problem(field + ": files",
                  "missing; a target gives files (a folder laid over the archive), to (its "
                  "new version) or remove (entries taken out)");
  }
  // The files in the order a folder walk lists them, the order of a target of `files`
  // alone: a version's archive lists its entries in any order.
  if (hasTo) {
    std::stable_sort(load.files.begin(), load.files.end(),
                     [](const PayloadFile& a, const PayloadFile& b) {
                       return WalkedBefore(a.relativePath, b.relativePath);
                     });
  }

  std::set<std::string> written;  // folded paths below `base`, as CheckManifest keeps them
  for (const PayloadFile& file : load.files) written.insert(FoldedName(file.relativePath));
  const auto writes = [&](const std::string& name) {
    return written.count(FoldedName(base + "\\" + name)) != 0;
  };
  std::set<std::string> removed;  // folded names
  for (const std::string& name : dropped) {
    if (writes(name)) continue;  // `files` puts it back
    if (!IsSafeEntryName(name)) {
      check.Problem(field + ": from", target.from + ": the entry \"" + name + "\", which " +
                                          target.to +
                                          " lacks, cannot be removed: its name would leave the "
                                          "archive's folder");
      continue;
    }
    if (removed.insert(FoldedName(name)).second) details.remove.push_back(name);
  }
  if (target.remove.size() > payload::kMostRemovals) {
    check.Problem(field + ": remove", std::to_string(target.remove.size()) +
                                          " names; a patch takes out at most " +
                                          std::to_string(payload::kMostRemovals));
  } else {
    for (const std::string& value : target.remove) {
      if (value.empty()) {
        check.Problem(field + ": remove", "an empty name; each names an entry of the archive");
        continue;
      }
      std::string name = check.Text(field + ": remove", value, true, kMaxNameLength);
      if (name.empty()) continue;
      std::replace(name.begin(), name.end(), '/', '\\');
      if (!IsSafeEntryName(name)) {
        check.Problem(field + ": remove",
                      "\"" + value +
                          "\" is no entry of the archive's tree (an empty part, a dot name, an "
                          "absolute path or a drive)");
      } else if (writes(name)) {
        check.Problem(field + ": remove", "\"" + value + "\" is also a file the patch writes");
      } else if (removed.insert(FoldedName(name)).second) {
        details.remove.push_back(name);
      }
    }
  }
  load.detailed = hasFrom || !target.remove.empty();
  if (check.problems() != problemsBefore) return;
  if (hasTo && load.files.empty() && details.remove.empty()) {
    check.Problem(field + ": to", target.to + ": the same entries as " + target.from +
                                      "; the patch would change nothing");
    return;
  }
  if (!baseRead) return;
  VersionCounts counts;
  counts.archive = target.archive;
  std::size_t baseRemoved = 0;
  for (const std::string& name : details.remove) baseRemoved += baseByName.count(FoldedName(name));
  for (const PayloadFile& file : load.files) {
    const std::string folded =
        FoldedName(std::string_view(file.relativePath).substr(base.size() + 1));
    if (baseByName.count(folded) == 0) {
      ++counts.added;
    } else if (NewOrChanged(details, baseByName, folded, file.content.size(),
                            ComputeSha1(file.content.data(), file.content.size()))) {
      ++counts.changed;
    }
  }
  counts.removed = details.remove.size();
  counts.unchanged = details.base.size() - counts.changed - baseRemoved;
  load.counts = counts;
}

}  // namespace

namespace {

// The kind of picture `bytes` hold, by the signature each format starts with; empty for a
// bitmap file or bytes of no kind known here.
std::string PictureKind(std::span<const std::uint8_t> bytes) {
  struct Signature {
    std::string_view start;
    std::size_t at;
    const char* kind;
  };
  // Sized views: several signatures hold a zero byte.
  using namespace std::string_view_literals;
  static constexpr Signature kSignatures[] = {
      {"\x89PNG\r\n\x1A\n"sv, 0, "PNG"},
      {"\xFF\xD8\xFF"sv, 0, "JPEG"},
      {"GIF87a"sv, 0, "GIF"},
      {"GIF89a"sv, 0, "GIF"},
      {"II*\0"sv, 0, "TIFF"},
      {"MM\0*"sv, 0, "TIFF"},
      {"WEBP"sv, 8, "WebP"},
      {"DDS "sv, 0, "DDS"},
      {"\0\0\1\0"sv, 0, "icon"},
      {"qoif"sv, 0, "QOI"},
  };
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const Signature& signature : kSignatures) {
    if (text.substr(signature.at, signature.start.size()) == signature.start) {
      return signature.kind;
    }
  }
  return {};
}

}  // namespace

std::string BannerProblem(std::span<const std::uint8_t> bytes) {
  // A picture of another format is named with the one wanted: a modder's tool saves PNG
  // or JPEG unless told otherwise.
  if (const std::string kind = PictureKind(bytes); !kind.empty()) {
    return std::string(kind == "icon" ? "an " : "a ") + kind + " picture; the banner must be a " +
           std::to_string(kBannerWidth) + "x" + std::to_string(kBannerHeight) +
           ", 24-bit BMP file: save it as BMP";
  }
  std::string error;
  const std::optional<pe::BitmapResource> bitmap = pe::ReadBitmapFile(bytes, error);
  if (!bitmap) return error;
  const pe::BitmapInfo& info = bitmap->info;
  const int height = info.height < 0 ? -info.height : info.height;
  if (info.width != kBannerWidth || height != kBannerHeight ||
      info.bitsPerPixel != kBannerBitsPerPixel) {
    return std::to_string(info.width) + "x" + std::to_string(height) + ", " +
           std::to_string(info.bitsPerPixel) + "-bit; the banner must be " +
           std::to_string(kBannerWidth) + "x" + std::to_string(kBannerHeight) + ", 24-bit";
  }
  return {};
}

std::optional<RunnerPayload> LoadPayload(FileSystem& fs, const PatchProject& project,
                                         const std::string& projectFolder,
                                         const LoadOptions& options,
                                         std::vector<ProjectProblem>& problems) {
  Checker check(fs, projectFolder, options, problems);
  RunnerPayload payload;
  payload.title = check.Text("title", project.title, true);
  payload.credit = check.Text("credit", project.credit, true);
  payload.linkText = check.Text("link", project.link, true, kMostLinkLength);
  payload.linkAddress = payload.linkText;
  if (!project.version.empty()) {
    if (VersionNumbers(project.version)) {
      payload.version = project.version;
    } else {
      check.Problem("version", "\"" + project.version +
                                   "\" is not a version such as 1.04: up to four numbers of at "
                                   "most 65535, separated by dots");
    }
  }
  // The runner opens its link with the shell, which would as well start a program or open
  // a file: only a web address is taken.
  if (!payload.linkText.empty() && payload.linkText.rfind("http://", 0) != 0 &&
      payload.linkText.rfind("https://", 0) != 0) {
    check.Problem("link", "\"" + project.link + "\" is not a web address (http:// or https://)");
  }

  if (auto description = check.File("description", project.description, kMostDescriptionBytes)) {
    std::string_view text(reinterpret_cast<const char*>(description->data()), description->size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string bad;
    if (const auto local = Utf8To1252(text, &bad)) {
      payload.description = *local;
    } else {
      check.Problem(
          "description",
          project.description + (bad.empty() ? ": not UTF-8 text"
                                             : ": the character \"" + bad +
                                                   "\" is not in the Windows-1252 code page the "
                                                   "patch runner shows its texts in"));
    }
  }
  if (auto banner = check.File("banner", project.banner, kMostPictureBytes)) {
    CheckBanner(check, project.banner, *banner);
    payload.bannerBitmap = std::move(*banner);
  }
  if (!project.icon.empty()) {
    if (auto icon = check.File("icon", project.icon, kMostPictureBytes)) {
      std::string error;
      if (!pe::ReadIconFile(*icon, error)) check.Problem("icon", project.icon + ": " + error);
      payload.iconFile = std::move(*icon);
    }
  }

  if (project.targets.empty()) check.Problem("target", "missing; a patch needs at least one");
  if (project.targets.size() > payload::kMostTargets) {
    check.Problem("target", "more than " + std::to_string(payload::kMostTargets) + " targets");
    return std::nullopt;
  }
  if (options.onRead) {
    std::vector<ProjectProblem> unreported;
    Checker measure(fs, projectFolder, options, unreported);
    std::uint64_t total = 0;
    for (const ProjectTarget& target : project.targets) {
      total += measure.FolderBytes(target.files) + measure.FolderBytes(target.to);
    }
    check.ExpectBytes(total);
  }
  if (options.counts != nullptr) options.counts->clear();
  std::vector<std::string> bases;
  std::vector<payload::TargetDetails> details;  // one per target of payload.targets
  bool anyDetails = false;
  std::size_t baseEntries = 0;
  std::size_t removals = 0;
  for (std::size_t i = 0; i < project.targets.size(); ++i) {
    const ProjectTarget& target = project.targets[i];
    const std::string field = "target " + std::to_string(i + 1);
    const std::string archive = check.Text(field + ": archive", target.archive, true);
    if (archive.empty()) continue;
    if (archive.find_first_of("\\/:*?\"<>|.") == std::string::npos && !IsDeviceName(archive)) {
      check.Problem(field + ": archive", "\"" + target.archive +
                                             "\" lacks the .pbo ending of an archive's name: "
                                             "write \"" +
                                             target.archive + ".pbo\"");
      continue;
    }
    if (archive.find_first_of("\\/:*?\"<>|") != std::string::npos || !EndsWithPbo(archive) ||
        IsDotName(archive) || IsDeviceName(WithoutExtension(archive))) {
      check.Problem(field + ": archive",
                    "\"" + target.archive + "\" is not a bare archive name such as Torvik.pbo");
      continue;
    }
    const std::string base(WithoutExtension(archive));
    const bool twice = std::any_of(bases.begin(), bases.end(),
                                   [&](const std::string& seen) { return SameName(seen, base); });
    if (twice) {
      check.Problem(field + ": archive",
                    "\"" + target.archive + "\" is named by an earlier target");
      continue;
    }
    bases.push_back(base);
    payload.targets.push_back(archive);
    TargetLoad load;
    LoadTarget(check, target, field, base, load);
    for (PayloadFile& file : load.files) payload.files.push_back(std::move(file));
    anyDetails = anyDetails || load.detailed;
    baseEntries += load.details.base.size();
    removals += load.details.remove.size();
    details.push_back(std::move(load.details));
    if (load.counts && options.counts != nullptr) options.counts->push_back(*load.counts);
  }
  // Past these the runner's reader would refuse its own manifest.
  if (baseEntries > payload::kMostBaseEntries) {
    check.Problem("target", std::to_string(baseEntries) +
                                " base entries in all; a patch records at most " +
                                std::to_string(payload::kMostBaseEntries));
  }
  if (removals > payload::kMostRemovals) {
    check.Problem("target", std::to_string(removals) +
                                " removals in all; a patch carries at most " +
                                std::to_string(payload::kMostRemovals));
  }
  // A project without `from` or `remove` gives a payload without details, as before.
  if (anyDetails) payload.details = std::move(details);
  if (payload.files.size() > payload::kMostPatchFiles) {
    check.Problem("target", std::to_string(payload.files.size()) +
                                " files in all; a patch carries at most " +
                                std::to_string(payload::kMostPatchFiles));
  }
  if (check.failed()) return std::nullopt;
  return payload;
}

}  // namespace pbo::maker
