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
#include "ui.hpp"

#include <optional>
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
// copy, and the tree is not packed.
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

// One target: choose, unpack, lay the payload over, pack. Every failure ends only this
// target; the temporary folders are cleared when the run ends.
void PatchTarget(HWND window, const RunnerFolders& folders,
                 const pbo::payload::PayloadManifest& manifest, std::string_view target) {
  const std::string name(target);
  const std::string chosen = ChooseArchiveFile(window, BuildFilter(target));
  if (chosen.empty()) return;  // cancelled: the target is skipped without a word
  if (const auto refusal = CheckChosenArchive(chosen, target)) {
    ShowRunnerBox(window, *refusal);
    ShowErrorCode(window, ErrorCode::Unpack, target);
    return;
  }

  const std::string& tempDir = folders.tempDir;
  const std::string base = BaseNameOf(target);
  const std::string unpackRoot = tempDir + "unpack";
  const std::string packSource = tempDir + "unpack\\" + base;

  SetStatus(window, "Status: Unpacking " + name);
  // A run that was killed leaves its unpacked tree behind; unpacked over it, whatever the
  // archive does not hold would be packed into it.
  ShellDelete(packSource);
  if (!CallDecompressPbo(window, folders, chosen, unpackRoot)) {
    ShowErrorCode(window, ErrorCode::Unpack, target);
    return;
  }

  SetStatus(window, "Status: Copying files");
  if (!LayPayloadOver(folders, manifest, base)) {
    ShowErrorCode(window, ErrorCode::Copy, target);
  } else {
    SetStatus(window, "Status: Compressing " + name);
    if (CallCompressPbo(window, folders, packSource, FolderPartOf(chosen))) {
      SetStatus(window, "Status: Successfully patched: " + name);
    } else {
      ShowErrorCode(window, ErrorCode::Pack, target);
    }
  }
  ShellDelete(packSource);
}

// Writes the payload into an empty extract folder: a run that was killed leaves its files
// behind, and every file found there is laid over the archive.
bool ExtractIntoEmptyFolder(const RunnerFolders& folders,
                            const pbo::payload::PayloadManifest& manifest) {
  ShellDelete(folders.tempDir + "extract");
  return ExtractPayload(folders, manifest);
}

// The run from its first status to its last but one. The temporary folders are cleared on
// every way out, before the run shows "Status: Done": by the thread's outermost run only,
// since a run nested in it (started while the library pumps messages) shares the folders
// the outer run is still working in.
void RunPatch(HWND mainWindow, const RunnerFolders& folders, bool ownsFolders) {
  const RunFoldersCleanup cleanup(ownsFolders ? folders.tempDir : std::string());
  SetStatus(mainWindow, "Status: Extracting resources");
  if (folders.unusable) {
    // Like a failed extraction, but saying which folder and why instead of a bare code.
    ShowErrorBox(mainWindow, L"Error", UnusableFolderText(*folders.unusable), IDI_ERRORBOX);
    return;
  }
  const auto manifest = FoldersKnown(folders) ? LoadManifest() : std::nullopt;
  if (!manifest || !ExtractIntoEmptyFolder(folders, *manifest)) {
    // Unknown folders, a missing or damaged manifest and a file that cannot be written are
    // all one failure of the payload; the manifest is read before anything is written.
    ShowErrorCode(mainWindow, ErrorCode::Extraction);
    return;
  }
  for (const std::string& target : manifest->targets) {
    PatchTarget(mainWindow, folders, *manifest, target);
  }
  SetStatus(mainWindow, "Status: Deleting temporary files");
}

}  // namespace

void ApplyPatch(HWND mainWindow, const RunnerFolders& folders) {
  const RunLock lock;
  if (!lock.Acquired()) {
    ShowRunnerBox(mainWindow, kBusyText);
    return;
  }

  ShowReportLabels(mainWindow, true);
  RunPatch(mainWindow, folders, lock.Outermost());
  SetStatus(mainWindow, "Status: Done");
  ShowReportLabels(mainWindow, false);
}

}  // namespace runner
