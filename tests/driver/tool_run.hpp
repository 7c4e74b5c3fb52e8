#pragma once
// Runs a console program of the build (pbo.exe) to its end, its output kept in a file.

#include <windows.h>

#include <optional>
#include <string>

namespace driver {

struct ToolRun {
  std::optional<DWORD> exitCode;  // nothing: it could not start or did not end in time
  std::string output;             // standard output and error, interleaved
};

// A path as one argument of a command line (the test's paths hold no quotes).
std::string Quote(const std::string& path);

// `commandLine` as the program receives it (quote paths); the output goes through
// `outputPath`.
ToolRun RunTool(const std::string& commandLine, const std::string& outputPath,
                DWORD timeoutMs = 120000);

}  // namespace driver
