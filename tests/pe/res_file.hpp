#pragma once
// Compiled resource files (.res) for the tests of the resource formats: a sequence of
// records, each a header (data size, header size, type, name, language and flags) and the
// resource's bytes, both padded to 4 bytes. The resource compiler writes and reads them,
// so a test can hand it our resources and take its resources back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "pe/resource_table.hpp"

namespace pbo::pe::testing {

using Bytes = std::vector<std::uint8_t>;

// The records of a .res file (the empty first record left out); nothing when a record
// runs past the end.
std::optional<std::vector<Resource>> ReadResFile(std::span<const std::uint8_t> file);
// A .res file of `resources`, led by the empty record the compiler expects.
Bytes WriteResFile(const std::vector<Resource>& resources);

// The resources of one type, in file order.
std::vector<Resource> OfType(const std::vector<Resource>& resources, std::uint16_t type);

// Whole files; nothing (read) or false (write) when the file cannot be used.
using ::pbo::testdata::ReadFileBytes;
using ::pbo::testdata::WriteFileBytes;
// A file of the project's resources folder, as the test program must name it.
std::string ProjectResource(const std::string& name);

}  // namespace pbo::pe::testing
