#include "report.hpp"

#include "progress.hpp"

namespace pbo {

namespace {

// The 32-bit counts of the archive format wrap; the view is computed as they would.
std::int32_t AsCount(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

void ReportProgress(Reporter& reporter, std::int64_t done, std::int64_t total) {
  const ProgressView view = ComputeProgress(AsCount(done), AsCount(total));
  reporter.SetProgressPos(view.barPosition);
  reporter.SetLabelText(view.label);
  reporter.PumpMessages();
}

std::string FileMissingText(std::string_view path) {
  return "File does not exists: \r\n" + std::string(path) + "\r\nProcess abortred.";
}

std::string FolderMissingText(std::string_view path) {
  return "Directory does not exists: \r\n" + std::string(path) + "\r\nProcess abortred.";
}

std::string CannotCreateText(std::string_view path) {
  return "Cann't create file: \r\n" + std::string(path) +
         "\r\nFile can be opened by other process.";
}

std::string ChecksumMismatchText(std::string_view name, std::uint32_t stored,
                                 std::uint32_t computed) {
  // Both sums are shown as the signed 32-bit numbers they are in the format.
  return "CRC is not matched. File is corrupted: " + std::string(name) + "\r\nOriginal crc:\t" +
         std::to_string(static_cast<std::int32_t>(stored)) + "\r\nCurrent crc:\t" +
         std::to_string(static_cast<std::int32_t>(computed));
}

std::string FailureText(std::string_view what, std::string_view path, std::string_view reason) {
  std::string text = std::string(what) + ": \r\n" + std::string(path);
  if (!reason.empty()) text += "\r\n" + std::string(reason);
  return text;
}

}  // namespace pbo
