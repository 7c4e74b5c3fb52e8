#pragma once
// The operations' reporting: the progress step and the texts of every error box.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform.hpp"

namespace pbo {

// One progress step: the bar to done / total in tenths of a percent, the label to the
// whole percentage followed by " %", then the caller's windows run. A total of 0 shows
// the work as complete.
void ReportProgress(Reporter& reporter, std::int64_t done, std::int64_t total);

// The texts of the argument checks and of the archive creation, word for word as callers
// and their users know them.
std::string FileMissingText(std::string_view path);
std::string FolderMissingText(std::string_view path);
std::string CannotCreateText(std::string_view path);
std::string ChecksumMismatchText(std::string_view name, std::uint32_t stored,
                                 std::uint32_t computed);

// Every other failure: what failed, CR LF, the path, and the system's reason on a line of
// its own when there is one.
std::string FailureText(std::string_view what, std::string_view path, std::string_view reason = {});

}  // namespace pbo
