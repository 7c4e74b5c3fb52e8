#pragma once
// A project's fields turned into a runner's payload: every file read and every value
// checked, each fault a problem naming its field and file, before anything is written.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "project.hpp"
#include "runner_payload.hpp"
#include "version_diff.hpp"

namespace pbo::maker {

// The banner every runner shows: the size of its picture control, in 24-bit colour.
inline constexpr int kBannerWidth = 353;
inline constexpr int kBannerHeight = 129;
inline constexpr int kBannerBitsPerPixel = 24;
// The largest description read: it scrolls in a small window.
inline constexpr std::size_t kMostDescriptionBytes = 1u << 20;
inline constexpr std::size_t kMostPictureBytes = 16u << 20;
inline constexpr std::size_t kMostTextLength = 255;
inline constexpr std::size_t kMostLinkLength = 2048;

struct LoadOptions {
  // File names read from the file system are UTF-8 (POSIX) and are turned into the
  // runner's 8-bit code page; on Windows they already are in it.
  bool namesAreUtf8 = true;
  // Where they are not, a name listed with '?' for each character the system's code page
  // (`codePage`) lacks is refused, named by what this gives for its path: the name as it is
  // written, in UTF-8 (unset, or nothing: the name as listed).
  std::function<std::optional<std::string>(const std::string& path)> nameAsWritten;
  std::string codePage = "Windows-1252";
  // When set, told as the targets' files are read (their bytes only: the other files are
  // small): the bytes read so far, at most every kProgressSlice and after each file, and
  // the bytes the targets' folders held when the load began (0 when they hold none). A
  // window shows it as a bar while a large patch is read; called on the loading thread.
  std::function<void(std::uint64_t read, std::uint64_t total)> onRead;
  // When set, replaced by one count per target that records its base (`from`), in the
  // targets' order, for a window or a console to show (SummaryLine); filled as far as the
  // load went, so meaningful only when it succeeds.
  std::vector<VersionCounts>* counts = nullptr;
};

// How much of a file is copied between two notices of LoadOptions::onRead.
inline constexpr std::size_t kProgressSlice = 4u << 20;

// Reads everything `project` names, relative to `projectFolder` ('\'-separated, as the
// file system interface takes paths). Returns the payload when there is no problem; else
// nothing, with every problem found appended (not just the first).
//
// A target made from two versions (`from` and `to`) carries the entries of `to` that are
// new or changed by content against `from`, and removes those of `from` that `to` lacks
// (names compared with letter case folded); its `files` are laid over that (a file of the
// same folded name replaces the computed one) and its `remove` names are added to the
// removals (a computed removal `files` writes again is dropped). A `from` is recorded as
// the target's base (every entry's name, size and digest), with or without `to`.
std::optional<RunnerPayload> LoadPayload(FileSystem& fs, const PatchProject& project,
                                         const std::string& projectFolder,
                                         const LoadOptions& options,
                                         std::vector<ProjectProblem>& problems);

// The path of a file the project names (`value`, relative to `projectFolder` unless it
// is absolute), as the file system interface takes it; nothing when the name cannot be
// written in this system's code page.
std::optional<std::string> ProjectPath(const std::string& projectFolder, const std::string& value,
                                       const LoadOptions& options);

// A file or folder a project reads, so that what is written can be kept off it.
struct ProjectInput {
  std::string field;  // "banner", "target 2: files"
  std::string value;  // as the project names it
  std::string path;   // as the file system interface takes it
  bool folder = false;
};

// Every file and folder `project` names (those whose names the system cannot take are
// left out: LoadPayload reports them).
std::vector<ProjectInput> ProjectInputs(const PatchProject& project,
                                        const std::string& projectFolder,
                                        const LoadOptions& options);

// Empty when `bytes` are a banner the runner shows as it is (a .bmp file of the banner's
// size and colour depth); else why not, in the words LoadPayload's problem uses after the
// file's name.
std::string BannerProblem(std::span<const std::uint8_t> bytes);

}  // namespace pbo::maker
