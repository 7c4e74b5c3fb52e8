// `pbo apply`: reads a patch runner's payload from its program file and applies it
// (apply_payload.hpp), what the runner does for the player, without its windows.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "apply_payload.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "core/names.hpp"
#include "maker/runner_payload.hpp"
#include "ops/paths.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

namespace {

// A runner is a program file of a few megabytes; the bound keeps a wrong file named on
// the command line (a disk image, an archive) from being read into memory whole.
constexpr std::uint64_t kMostRunnerBytes = std::uint64_t{1} << 30;

// The runner's size as its folder lists it, found before the file is read. False,
// reported, when it is missing, not a file, or larger than the bound.
bool RunnerFitsBound(FileSystem& fs, const std::string& path) {
  const std::string_view name = LastComponent(path);
  const std::string folder =
      name.size() == path.size() ? std::string(".") : path.substr(0, path.size() - name.size());
  std::vector<FolderItem> items;
  if (name.empty() || !fs.ListFolder(folder, items)) {
    PrintError(path, "no such file");
    return false;
  }
  // The name as given, else as Windows would find it, letter case aside.
  const FolderItem* found = nullptr;
  for (const FolderItem& item : items) {
    if (item.name == name) {
      found = &item;
      break;
    }
    if (found == nullptr && SameName(item.name, name)) found = &item;
  }
  if (found == nullptr) {
    PrintError(path, "no such file");
    return false;
  }
  if (found->isFolder || found->kind != ItemKind::kFile) {
    PrintError(path, "not a file");
    return false;
  }
  if (found->size > kMostRunnerBytes) {
    PrintError(path, "larger than 1 GiB; not a patch runner");
    return false;
  }
  return true;
}

}  // namespace

int RunApply(const ApplyOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  if (!RunnerFitsBound(*fs, options.runner)) return kExitFailure;
  std::unique_ptr<FileView> runner;
  const IoResult read = fs->ViewFile(options.runner, runner);
  if (!read) {
    PrintError(options.runner, "cannot read file: " + read.reason);
    return kExitFailure;
  }
  // The file may have grown between its listing and its reading.
  if (runner->size() > kMostRunnerBytes) {
    PrintError(options.runner, "larger than 1 GiB; not a patch runner");
    return kExitFailure;
  }
  std::string error;
  const std::optional<maker::RunnerPayload> payload =
      maker::ReadRunner(std::span<const std::uint8_t>(runner->data(), runner->size()), error);
  if (!payload) {
    PrintError(options.runner, error);
    return kExitFailure;
  }
  runner.reset();  // the payload holds its own copies of the patch files
  return ApplyPayload(*fs, *payload, options);
}

}  // namespace pbo::tool
