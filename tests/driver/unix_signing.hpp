#pragma once
// A made runner signed the way a modder signs one, by the host's signing tool with a
// certificate made for the run (tests/cli/sign_runner.sh), from a driver under Wine.

#include <string>

namespace driver {

// Signs `in` as `out` (Windows paths on drive Z:, without spaces: Wine hands the Unix
// program its arguments split at spaces) with a throw-away certificate made in `work`.
// "" when `out` is signed, else what went wrong.
std::string SignRunner(const std::string& in, const std::string& out, const std::string& work);

}  // namespace driver
