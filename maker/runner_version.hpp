#pragma once
// The version details a made runner carries, so that a file's properties name the patch,
// its version and its makers: file description and product name are the title, file and
// product version the project's `version` as written, company and copyright the credit
// line, and the runner's own file name as original and (without its extension) internal
// name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner_payload.hpp"

namespace pbo::maker {

// What a runner says without a `version`: the version of a first release.
inline constexpr char kDefaultRunnerVersion[] = "1.0";
// What it says without a file name: the name the tool's own sample runner has.
inline constexpr char kDefaultRunnerFileName[] = "patch.exe";

// The version resource's bytes for `payload` in `language`; nothing with `error` set when
// its version is no version (maker/version_text.hpp) or its texts do not fit.
std::optional<std::vector<std::uint8_t>> RunnerVersionResource(const RunnerPayload& payload,
                                                               std::uint16_t language,
                                                               std::string& error);

}  // namespace pbo::maker
