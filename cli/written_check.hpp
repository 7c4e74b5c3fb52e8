#pragma once
// The tool's check of a newly packed archive, read back from disk while it still waits
// under its temporary name: the archive it would replace is kept unless every entry reads
// back right. The library's own packers do not pay for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ops/status.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// The header reads whole, every entry's block lies within the file and a compressed one
// decodes with its checksum and takes exactly the bytes its record says, nothing but a
// SHA-1 trailer follows the last block and that trailer matches. A failure is
// kWrittenArchiveBad (or kCannotReadArchive) for `archive`, the reason saying what failed.
//
// With `source` (the folder the archive was packed from, whole: nothing in it left out),
// each entry must also hold exactly the bytes of the file of its name there, and every
// file must have its entry: the archive holds what it should, not only what it says.
//
// Without `source`, a large compressed entry is checked on `threads` threads (the same
// verdict as decoding it whole).
//
// `passed` names the entries whose blocks were copied from the archive being replaced (by
// entry name; none for the others). Such an entry's block must be that block byte for
// byte; it is not decoded again, since the caller verified that block's content and left
// the file in `source` it was unpacked to unchanged.
using PassedBlocks =
    std::function<std::optional<std::span<const std::uint8_t>>(std::string_view name)>;
Status CheckWrittenArchive(FileSystem& fs, const std::string& temporary, const std::string& archive,
                           const std::string& source = {}, unsigned threads = 1,
                           const PassedBlocks& passed = {});

}  // namespace pbo::tool
