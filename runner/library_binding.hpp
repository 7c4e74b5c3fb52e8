#pragma once
// The runner's two calls into the archive library, which it loads from the file that
// the payload extraction wrote into the system folder, afresh for every call.

#include <windows.h>

#include <string>

#include "folders.hpp"

namespace runner {

// Unpacks the archive `source` into the folder `destination` through the library's
// "_DecompressPbo". `owner` must be the main window: the library drives its progress bar
// and percent label. The library is the file in the system folder of `folders`. False
// when the library or the export is missing (a plain box says which) or when the export
// reports failure (the library has shown its own box).
bool CallDecompressPbo(HWND owner, const RunnerFolders& folders, const std::string& source,
                       const std::string& destination);

// Packs the folder `source` into an archive in the folder `destination` through
// "_CompressPbo"; otherwise as CallDecompressPbo.
bool CallCompressPbo(HWND owner, const RunnerFolders& folders, const std::string& source,
                     const std::string& destination);

}  // namespace runner
