#include "make_runner.hpp"

#include <span>

#include "ops/replace_file.hpp"
#include "runner_payload.hpp"

namespace pbo::maker {

MadeRunner MakeRunner(FileSystem& fs, const PatchProject& project, const std::string& projectFolder,
                      const LoadOptions& options, const TemplateReader& readTemplate,
                      const std::string& output) {
  MadeRunner made;
  const std::optional<RunnerPayload> payload =
      LoadPayload(fs, project, projectFolder, options, made.problems);
  if (!payload) {
    made.step = MakeStep::kProject;
    return made;
  }
  std::unique_ptr<FileView> runnerTemplate;
  if (!readTemplate(runnerTemplate) || runnerTemplate == nullptr) {
    made.step = MakeStep::kTemplate;
    return made;
  }
  const std::vector<std::uint8_t> runner =
      BuildRunner(std::span<const std::uint8_t>(runnerTemplate->data(), runnerTemplate->size()),
                  *payload, made.reason);
  if (runner.empty()) {
    made.step = MakeStep::kBuild;
    return made;
  }
  const IoResult written = WriteReplacing(fs, output, runner);
  if (!written) {
    made.step = MakeStep::kWrite;
    made.reason = written.reason;
    return made;
  }
  made.targets = payload->targets.size();
  made.files = payload->files.size();
  for (const PayloadFile& file : payload->files) made.bytes += file.content.size();
  return made;
}

}  // namespace pbo::maker
