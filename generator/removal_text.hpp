#pragma once
// A target's removals as the window's edit holds them: one entry name per line. Portable,
// so the split is tested natively too.

#include <string>
#include <string_view>
#include <vector>

namespace generator {

// The entry names of `text`, one per line ("\r\n" or "\n"), in their order. Empty lines
// name nothing and are dropped; every other line is kept exactly as typed, so that what
// is saved is what the edit shows.
std::vector<std::string> RemovalsOfText(std::string_view text);

// The edit's text of `removals`: each name on a line of its own.
std::string TextOfRemovals(const std::vector<std::string>& removals);

}  // namespace generator
