#pragma once
// `pbo apply`'s work once the runner is read: a runner's patch files, held in memory,
// laid over the archives named on the command line, each patched as `pbo patch` patches
// one (archive_patch.hpp).

#include <functional>

#include "commands.hpp"
#include "maker/runner_payload.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

// Each archive is matched to a target of `payload` by its file name, letter case aside.
// An archive the patch does not target, or a target named twice, is a usage error (exit
// 2) found before anything changes, as is a missing archive (exit 1). Then the archives
// are patched in the order given; the first failure or stop ends the run with that
// archive as it was, and the report names the archives patched before it. Returns the
// exit code. `laidOverAll`, when given, is called once the last archive's files are laid
// over, the payload's bytes no longer needed: the caller may free them before that
// archive is packed (the payload is not read after it).
int ApplyPayload(FileSystem& fs, const maker::RunnerPayload& payload, const ApplyOptions& options,
                 const std::function<void()>& laidOverAll = {});
// The same on the system's file system.
int ApplyPayload(const maker::RunnerPayload& payload, const ApplyOptions& options);

}  // namespace pbo::tool
