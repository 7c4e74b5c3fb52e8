#pragma once
// What a patch runner carries, read from its program file and written into one: the
// meeting point of `pbo make-patch` (which writes a payload into a runner template) and
// `pbo apply` (which reads it back to apply it without the runner's windows).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "payload/manifest.hpp"
#include "pe/image.hpp"

namespace pbo::maker {

struct PayloadFile {
  std::string relativePath;  // 8-bit, '\'-separated, first component a target's base name
  std::vector<std::uint8_t> content;
  // For a payload read with its files left in the runner (ReadRunner's `leaveFilesInRunner`):
  // the file's bytes there, `content` staying empty. Valid as long as the runner's bytes.
  std::span<const std::uint8_t> inRunner{};
  // The SHA-1 of the file's bytes. ReadRunner fills it for every file: the recorded digest,
  // which the bytes were found to match, or for a version-1 runner (none recorded) the
  // digest of its bytes. BuildRunner computes it afresh and ignores what is here.
  std::optional<Sha1Digest> sha1{};

  // The file's bytes, wherever they are held.
  std::span<const std::uint8_t> bytes() const noexcept {
    return inRunner.empty() ? std::span<const std::uint8_t>(content) : inRunner;
  }
};

// Every value a runner takes from its resources. Texts are 8-bit (Windows-1252).
struct RunnerPayload {
  std::string title;                       // the main window's caption
  std::string credit;                      // the information window's credit line
  std::string linkText;                    // the link control's text
  std::string linkAddress;                 // what the link opens
  std::string description;                 // shown scrolling in the information window
  std::string version;                     // "1.04" (maker/version_text.hpp); empty: none given
  std::string fileName;                    // the runner's own, for its version details; or empty
  std::vector<std::uint8_t> bannerBitmap;  // a .bmp file's bytes
  std::vector<std::uint8_t> iconFile;      // an .ico file's bytes; empty: keep the template's
  std::vector<std::string> targets;
  std::vector<PayloadFile> files;  // in the order their resources are numbered
  // Empty, or one per target in the order of `targets`: the archive each was made for and
  // the entries it takes out (payload/manifest.hpp).
  std::vector<payload::TargetDetails> details;
  // The manifest version the runner was read with (ReadRunner); BuildRunner writes the
  // current one.
  int manifestVersion = payload::kManifestVersion;
  // ReadRunner: the runner carries a signature (read past, never verified); BuildRunner
  // ignores it.
  bool signaturePresent = false;
};

// Writes `payload` into the runner `templateFile`, with version details made from it
// (maker/runner_version.hpp) in place of any the template has, and returns the new
// program, to be written with pe::Image::WriteTo; nothing with one line in `error` when
// the template is not a runner of ours or the payload does not fit it. The patch files' bytes are
// moved from `payload` into the program, never copied: a payload as large as the memory there is is
// held once.
std::optional<pe::Image> BuildRunner(std::span<const std::uint8_t> templateFile,
                                     RunnerPayload&& payload, std::string& error);
// The same, the program file's bytes returned (empty with `error` set).
std::vector<std::uint8_t> BuildRunnerFile(std::span<const std::uint8_t> templateFile,
                                          RunnerPayload payload, std::string& error);

// Reads the payload of a runner (either word size): the manifest, each patch file, the
// texts, each file's digest and the targets' details; the banner and icon are left empty.
// A signed runner is read too, its signature skipped (pe::SignedImages::kSkip).
// Nothing with `error` set when the file is not a runner of ours or its payload is
// damaged: a patch file whose bytes do not match its recorded digest among them. With
// `leaveFilesInRunner` the patch files' bytes are not copied (PayloadFile::inRunner): the caller
// keeps `runnerFile` as long as the payload.
std::optional<RunnerPayload> ReadRunner(std::span<const std::uint8_t> runnerFile,
                                        std::string& error, bool leaveFilesInRunner = false);

}  // namespace pbo::maker
