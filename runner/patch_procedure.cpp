#include "patch_procedure.hpp"

#include "choose_file.hpp"
#include "copy_check.hpp"
#include "core/names.hpp"
#include "library_binding.hpp"
#include "patch_paths.hpp"
#include "payload.hpp"
#include "resource_ids.h"
#include "run_folders_cleanup.hpp"
#include "run_lock.hpp"
#include "shell_ops.hpp"
#include "target_outcome.hpp"
#include "tree_deletion.hpp"
#include "tree_listing.hpp"
#include "tree_removal.hpp"
#include "ui.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runner {
namespace {

enum class ErrorCode { Extraction = 1, Unpack = 2, Copy = 3, Pack = 4 };

constexpr char kErrorCaption[] = "Error";
constexpr char kBusyText[] =
    "Another patch runner is patching right now and uses the same temporary folders.\r\n"
    "Nothing was changed. Wait until it shows \"Status: Done\", then press \"Apply patch\" "
    "again.";

void ShowRunnerBox(HWND window, const std::string& text) {
  ShowErrorBox(window, kErrorCaption, text, IDI_ERRORBOX);
}

// Names the folder as the system gives it, so the box is in UTF-16: the 8-bit form of
// this very name is what does not exist.
std::wstring UnusableFolderText(const UnusableFolder& folder) {
  const bool temporary = folder.role == FolderRole::Temporary;
  std::wstring text = temporary ? L"The temporary folder cannot be used by this program:\r\n"
                                : L"The system folder cannot be used by this program:\r\n";
  text += folder.name;
  text +=
      L"\r\nIts name has characters outside the system's code page, and Windows gives no "
      L"short name for it without them.\r\nNothing was changed.";
  if (temporary) {
    text +=
        L" Set TEMP and TMP to a folder with a plain name, such as C:\\Temp, and start "
        L"the program again.";
  }
  return text;
}

void ShowErrorCode(HWND window, ErrorCode code, std::string_view target = {}) {
  std::string text =
      "Error occured during patching. Errorcode=" + std::to_string(static_cast<int>(code));
  if (code != ErrorCode::Extraction) text += "\r\nFile not patched: " + std::string(target);
  ShowRunnerBox(window, text);
}

void SetStatus(HWND window, const std::string& text) {
  SetLabelText(GetDlgItem(window, IDC_STATUS), text);
}

void ShowReportLabels(HWND window, bool enable) {
  EnableControl(window, IDC_STATUS, enable);
  EnableControl(window, IDC_PERCENT, enable);
}

// Lays the target's patch files (extract\<base>) over its unpacked tree (unpack\<base>)
// with the shell's copy, and trusts the copy only as far as it is checked: before it, that
// no patch file meets the tree in the other kind (file against folder); after it, that
// every patch file is there with the payload's bytes. Either check failing is a failed
// copy, and the tree is not packed. A target with removals only has no files to lay over,
// and no extract folder to copy from.
bool LayPayloadOver(const RunnerFolders& folders, const pbo::payload::PayloadManifest& manifest,
                    const std::string& base) {
  const std::string unpackRoot = folders.tempDir + "unpack\\";
  std::vector<const pbo::payload::PatchFileRecord*> files;
  std::vector<std::string> paths;
  for (const pbo::payload::PatchFileRecord& file : manifest.files) {
    const std::string_view path = file.relativePath;
    // The extract folder holds each file under its manifest path, and a file system that
    // ignores letter case puts every path whose first folder is the base, in any case,
    // into the folder the copy takes.
    if (!pbo::SameName(path.substr(0, path.find('\\')), base)) continue;
    files.push_back(&file);
    paths.push_back(file.relativePath);
  }
  if (files.empty()) return true;
  if (!PayloadFitsTree(unpackRoot, paths)) return false;
  if (!ShellCopy(folders.tempDir + "extract\\" + base, folders.tempDir + "unpack")) return false;
  std::vector<PlacedFile> placed;
  placed.reserve(files.size());
  for (const pbo::payload::PatchFileRecord* file : files) {
    const auto bytes = PatchFileBytes(file->resourceName);
    if (!bytes) return false;
    placed.push_back({unpackRoot + file->relativePath, *bytes});
  }
  return PayloadLaidOver(placed);
}

// What the run knows of its payload once it is written out.
struct WrittenPayload {
  const pbo::payload::PayloadManifest& manifest;
  std::span<const pbo::Sha1Digest> digests;  // one per patch file, in the manifest's order
};

TargetOutcome FailedTarget(HWND window, ErrorCode code, const std::string& target) {
  ShowErrorCode(window, code, target);
  return {target, OutcomeKind::kFailed, static_cast<int>(code)};
}

// The target unpacked at `packSource`: judged by what it holds, then, when it is the
// archive the patch was made for (or the patch records none), patched and packed beside
// `chosen`. An archive that is patched already or is another version is left as it is.
TargetOutcome PatchUnpacked(HWND window, const RunnerFolders& folders,
                            const WrittenPayload& payload, std::size_t index,
                            const std::string& chosen, const std::string& packSource) {
  const std::string& target = payload.manifest.targets[index];
  const auto present = ListTree(packSource);
  if (!present) return FailedTarget(window, ErrorCode::Unpack, target);
  const auto digestOf = [&](std::size_t entry) {
    return FileDigest(packSource + "\\" + (*present)[entry].name);
  };
  const pbo::payload::TargetVerdict verdict =
      pbo::payload::ClassifyTarget(payload.manifest, index, payload.digests, *present, digestOf);
  if (verdict.state == pbo::payload::TargetState::kAlreadyPatched) {
    SetStatus(window, AlreadyPatchedStatus(target));
    return {target, OutcomeKind::kAlreadyPatched};
  }
  if (verdict.state == pbo::payload::TargetState::kAnotherVersion) {
    ShowRunnerBox(window, AnotherVersionText(target, verdict.differences));
    return {target, OutcomeKind::kAnotherVersion};
  }

  SetStatus(window, "Status: Copying files");
  if (!LayPayloadOver(folders, payload.manifest, BaseNameOf(target)) ||
      !RemoveFromTree(packSource, payload.manifest.DetailsOf(index).remove)) {
    return FailedTarget(window, ErrorCode::Copy, target);
  }
  SetStatus(window, "Status: Compressing " + target);
  if (!CallCompressPbo(window, folders, packSource, FolderPartOf(chosen))) {
    return FailedTarget(window, ErrorCode::Pack, target);
  }
  SetStatus(window, "Status: Successfully patched: " + target);
  return {target, OutcomeKind::kPatched};
}

// One target: choose, unpack, judge, lay the payload over, pack. Every failure ends only
// this target; the temporary folders are cleared when the run ends.
TargetOutcome PatchTarget(HWND window, const RunnerFolders& folders, const WrittenPayload& payload,
                          std::size_t index) {
  const std::string& target = payload.manifest.targets[index];
  const std::string chosen = ChooseArchiveFile(window, BuildFilter(target));
  if (chosen.empty()) return {target, OutcomeKind::kSkipped};  // cancelled: no box of its own
  if (const auto refusal = CheckChosenArchive(chosen, target)) {
    ShowRunnerBox(window, *refusal);
    return FailedTarget(window, ErrorCode::Unpack, target);
  }

  const std::string& tempDir = folders.tempDir;
  const std::string unpackRoot = tempDir + "unpack";
  const std::string packSource = tempDir + "unpack\\" + BaseNameOf(target);

  SetStatus(window, "Status: Unpacking " + target);
  // A run that was killed leaves its unpacked tree behind; unpacked over it, whatever the
  // archive does not hold would be packed into it.
  DeleteTree(packSource);
  if (!CallDecompressPbo(window, folders, chosen, unpackRoot)) {
    return FailedTarget(window, ErrorCode::Unpack, target);
  }
  const TargetOutcome outcome = PatchUnpacked(window, folders, payload, index, chosen, packSource);
  DeleteTree(packSource);
  return outcome;
}

// Writes the payload into an empty extract folder: a run that was killed leaves its files
// behind, and every file found there is laid over the archive.
std::optional<std::vector<pbo::Sha1Digest>> ExtractIntoEmptyFolder(
    const RunnerFolders& folders, const pbo::payload::PayloadManifest& manifest) {
  DeleteTree(folders.tempDir + "extract");
  return ExtractPayload(folders, manifest);
}

// The run from its first status to its last but one; the outcome of every target in the
// manifest's order, or nothing when the run stopped before the first (its box said why).
// The temporary folders are cleared on every way out, before the run shows "Status:
// Done": by the thread's outermost run only, since a run nested in it (started while the
// library pumps messages) shares the folders the outer run is still working in.
std::optional<std::vector<TargetOutcome>> RunPatch(HWND mainWindow, const RunnerFolders& folders,
                                                   bool ownsFolders) {
  const RunFoldersCleanup cleanup(ownsFolders ? folders.tempDir : std::string());
  SetStatus(mainWindow, "Status: Extracting resources");
  if (folders.unusable) {
    // Like a failed extraction, but saying which folder and why instead of a bare code.
    ShowErrorBox(mainWindow, L"Error", UnusableFolderText(*folders.unusable), IDI_ERRORBOX);
    return std::nullopt;
  }
  const auto manifest = FoldersKnown(folders) ? LoadManifest() : std::nullopt;
  // Unknown folders, a missing or damaged manifest, a patch file whose bytes are not the
  // ones recorded and a file that cannot be written are all one failure of the payload;
  // the manifest and the patch files' digests are checked before anything is written.
  const auto digests = manifest ? ExtractIntoEmptyFolder(folders, *manifest) : std::nullopt;
  if (!digests) {
    ShowErrorCode(mainWindow, ErrorCode::Extraction);
    return std::nullopt;
  }
  const WrittenPayload payload{*manifest, *digests};
  std::vector<TargetOutcome> outcomes;
  for (std::size_t index = 0; index < manifest->targets.size(); ++index) {
    outcomes.push_back(PatchTarget(mainWindow, folders, payload, index));
  }
  SetStatus(mainWindow, "Status: Deleting temporary files");
  return outcomes;
}

}  // namespace

void ApplyPatch(HWND mainWindow, const RunnerFolders& folders) {
  const RunLock lock;
  if (!lock.Acquired()) {
    ShowRunnerBox(mainWindow, kBusyText);
    return;
  }

  ShowReportLabels(mainWindow, true);
  const auto outcomes = RunPatch(mainWindow, folders, lock.Outermost());
  // Shown once the temporary folders are gone: the run is over but for its last status.
  if (outcomes && NeedsSummary(*outcomes)) {
    ShowErrorBox(mainWindow, kSummaryCaption, SummaryText(*outcomes), IDI_ERRORBOX);
  }
  SetStatus(mainWindow, "Status: Done");
  ShowReportLabels(mainWindow, false);
}

}  // namespace runner
