#pragma once
// `pbo apply`'s work once the runner is read: a runner's patch files, held in memory,
// laid over the archives named on the command line, each patched as `pbo patch` patches
// one (archive_patch.hpp).

#include <functional>

#include "commands.hpp"
#include "maker/runner_payload.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// The exit code of a run in which some archive is another version than the patch was
// made for and nothing failed: each other archive is patched or already patched.
inline constexpr int kExitAnotherVersion = 3;

// Each archive is matched to a target of `payload` by its file name, letter case aside.
// An archive the patch does not target, or a target named twice, is a usage error (exit
// 2) found before anything changes, as is a missing archive (exit 1). Then the archives
// are patched in the order given, each judged first under its lock: one already patched,
// or another version than the one the patch was made for, is left as it was, its .bak
// too, and the run goes on. The first failure or stop ends the run with that archive as
// it was, and the report names the archives patched before it. Returns the exit code: 0
// every archive patched or already patched, kExitAnotherVersion, 1 a failure, 2 usage,
// the stop's code. With `options.check` each archive is only judged, from its own bytes,
// one line each on standard output, and nothing is written. `laidOverAll`, when given,
// is called once the last archive's files are laid over, the payload's bytes no longer
// needed: the caller may free them before that archive is packed (the payload is not read
// after it).
int ApplyPayload(FileSystem& fs, const maker::RunnerPayload& payload, const ApplyOptions& options,
                 const std::function<void()>& laidOverAll = {});
// The same on the system's file system.
int ApplyPayload(const maker::RunnerPayload& payload, const ApplyOptions& options);

}  // namespace pbo::tool
