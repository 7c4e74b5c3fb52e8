#pragma once
// What the demonstration program prints: an archive's entries, and a failed step.

#include <string>

namespace driver {

// Prints `title`, the path and every entry of the archive's header as its own table
// records it (name, packing, unpacked and stored size); a missing file is said so.
void PrintEntries(const std::string& title, const std::string& path);

// Prints "runner_demo: " and `message` on standard error, after what standard output
// holds so far; returns false, for the failing step to return.
bool Fail(const std::string& message);

}  // namespace driver
