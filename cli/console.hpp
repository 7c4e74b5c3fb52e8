#pragma once
// The tool's standard error: every failure is one line that names the path it concerns,
// in the tool's own words.

#include <string>
#include <string_view>
#include <vector>

#include "ops/status.hpp"

namespace pbo::tool {

// Exit codes of every command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the work failed or found problems
inline constexpr int kExitUsage = 2;    // the command line was wrong

// `text` with every control character (a byte below 0x20, and 0x7F) written as \xNN, so
// that a name from an archive cannot move the cursor, erase a line or change colours. On
// POSIX, where terminals read UTF-8, so is every byte of 0x80 and above that is not part
// of a well-formed character, and the C1 control characters U+0080 to U+009F.
std::string TerminalText(std::string_view text);

// "pbo: PATH: WHAT" on standard error, control characters escaped.
void PrintError(std::string_view path, std::string_view what);

// A path as the system writes it: the operations build paths with '\', which POSIX
// systems write as '/'.
std::string DisplayPath(std::string_view path);

// Paths as DisplayPath shows them, joined with ", ": the archives a line names.
std::string ListedPaths(const std::vector<std::string>& paths);

// What a status says, without its path: "cannot write file: No space left on device".
std::string Describe(const Status& status);
// "pbo: PATH: WHAT" for a status.
void PrintStatus(const Status& status);

bool StandardErrorIsTerminal() noexcept;
bool StandardOutputIsTerminal() noexcept;

// Puts standard output into binary mode where the system distinguishes one (entry
// contents must pass unchanged).
void SetStandardOutputBinary() noexcept;

}  // namespace pbo::tool
