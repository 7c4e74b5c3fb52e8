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

namespace pbo::maker {

struct PayloadFile {
  std::string relativePath;  // 8-bit, '\'-separated, first component a target's base name
  std::vector<std::uint8_t> content;
};

// Every value a runner takes from its resources. Texts are 8-bit (Windows-1252).
struct RunnerPayload {
  std::string title;                       // the main window's caption
  std::string credit;                      // the information window's credit line
  std::string linkText;                    // the link control's text
  std::string linkAddress;                 // what the link opens
  std::string description;                 // shown scrolling in the information window
  std::vector<std::uint8_t> bannerBitmap;  // a .bmp file's bytes
  std::vector<std::uint8_t> iconFile;      // an .ico file's bytes; empty: keep the template's
  std::vector<std::string> targets;
  std::vector<PayloadFile> files;  // in the order their resources are numbered
};

// Writes `payload` into the runner `templateFile` and returns the new program file; empty
// with one line in `error` when the template is not a runner of ours or the payload does
// not fit it.
std::vector<std::uint8_t> BuildRunner(std::span<const std::uint8_t> templateFile,
                                      const RunnerPayload& payload, std::string& error);

// Reads the payload of a runner (either word size): the manifest, each patch file, the
// texts; the banner and icon are left empty. Nothing with `error` set when the file is not
// a runner of ours or its payload is damaged.
std::optional<RunnerPayload> ReadRunner(std::span<const std::uint8_t> runnerFile,
                                        std::string& error);

}  // namespace pbo::maker
