// `pbo apply`: reads a patch runner's payload from its program file and applies it
// (apply_payload.hpp), what the runner does for the player, without its windows.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "apply_payload.hpp"
#include "bounded_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "maker/runner_payload.hpp"
#include "system_file_system.hpp"

namespace pbo::tool {

namespace {

// A runner is a program file of a few megabytes; the bound keeps a wrong file named on
// the command line (a disk image, an archive) from being read into memory whole.
constexpr std::uint64_t kMostRunnerBytes = std::uint64_t{1} << 30;

}  // namespace

int RunApply(const ApplyOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::unique_ptr<FileView> runner;
  try {
    if (!ViewBoundedFile(*fs, options.runner, kMostRunnerBytes,
                         "larger than 1 GiB; not a patch runner", runner)) {
      return kExitFailure;
    }
  } catch (const std::bad_alloc&) {
    PrintError(options.runner, "cannot read the runner: not enough memory to hold it");
    return kExitFailure;
  }
  std::string error;
  // The patch files are taken from the runner's bytes where they lie, never copied: the
  // runner is held once, until the last archive's files are laid over.
  const std::optional<maker::RunnerPayload> payload =
      maker::ReadRunner(std::span<const std::uint8_t>(runner->data(), runner->size()), error, true);
  if (!payload) {
    PrintError(options.runner, error);
    return kExitFailure;
  }
  // The signature is read past, never checked: the line says so rather than vouch for it.
  if (payload->signaturePresent && (options.check || !options.quiet)) {
    std::printf("%s: signature: present, not verified\n", TerminalText(options.runner).c_str());
    std::fflush(stdout);
  }
  // The last archive's pack and read-back need memory of their own: the runner goes as
  // soon as its files are laid over.
  return ApplyPayload(*fs, *payload, options, [&runner] { runner.reset(); });
}

}  // namespace pbo::tool
