#pragma once
// The library's three working operations, written once over the platform interface.
// Each takes its source and destination exactly as the caller passed them (a null text
// already turned into an empty one), checks them, does its work, and reports every
// message through the Reporter. The result is true only when the work is complete.

#include <string>

#include "platform.hpp"

namespace pbo {

// Unpacks the archive `source` into a folder named after it (without its extension)
// inside `destination`, or beside the archive when `destination` is empty; an existing
// folder of that name is deleted first.
bool UnpackArchive(FileSystem& fs, Reporter& reporter, const std::string& source,
                   const std::string& destination);

// Packs every file below the folder `source` into an archive named after the folder with
// ".pbo" appended, inside `destination` or beside the folder when `destination` is empty.
// An archive already there is kept under its name with ".bak" appended.
// PackStored stores every entry unchanged; PackCompressed compresses every entry.
bool PackStored(FileSystem& fs, Reporter& reporter, const std::string& source,
                const std::string& destination);
bool PackCompressed(FileSystem& fs, Reporter& reporter, const std::string& source,
                    const std::string& destination);

}  // namespace pbo
