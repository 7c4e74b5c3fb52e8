#include "make_runner.hpp"

#include <optional>
#include <span>
#include <utility>

#include "ops/replace_file.hpp"
#include "runner_payload.hpp"
#include "text_1252.hpp"

namespace pbo::maker {
namespace {

// The program file written straight into the runner's new file; the first failure is kept.
class FileSink final : public pe::ImageSink {
 public:
  explicit FileSink(OutputFile& file) : file_(file) {}

  bool Append(std::span<const std::uint8_t> bytes) override {
    return Keep(file_.Append(bytes.data(), bytes.size()));
  }
  bool Overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) override {
    return Keep(file_.WriteAt(offset, bytes.data(), bytes.size()));
  }

  std::optional<IoResult> failure;

 private:
  bool Keep(IoResult result) {
    if (!result && !failure) failure = std::move(result);
    return !failure;
  }

  OutputFile& file_;
};

// The last component of `output` in the runner's code page; empty (the default name) when
// it has a character that code page lacks.
std::string RunnerFileName(const std::string& output, bool namesAreUtf8) {
  const std::size_t slash = output.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  if (!namesAreUtf8) return name;
  return Utf8To1252(name).value_or(std::string());
}

}  // namespace

MadeRunner MakeRunner(FileSystem& fs, const PatchProject& project, const std::string& projectFolder,
                      const LoadOptions& options, const TemplateReader& readTemplate,
                      const std::string& output) {
  MadeRunner made;
  LoadOptions load = options;
  load.counts = &made.versions;
  std::optional<RunnerPayload> payload =
      LoadPayload(fs, project, projectFolder, load, made.problems);
  if (options.counts != nullptr) *options.counts = made.versions;
  if (!payload) {
    made.step = MakeStep::kProject;
    return made;
  }
  std::unique_ptr<FileView> runnerTemplate;
  if (!readTemplate(runnerTemplate) || runnerTemplate == nullptr) {
    made.step = MakeStep::kTemplate;
    return made;
  }
  payload->fileName = RunnerFileName(output, options.namesAreUtf8);
  const std::size_t targets = payload->targets.size();
  const std::size_t files = payload->files.size();
  std::size_t bytes = 0;
  for (const PayloadFile& file : payload->files) bytes += file.content.size();
  // The patch files move into the runner's image and go from there straight to the file:
  // the payload is held once, never a second time as the program's bytes.
  const std::optional<pe::Image> runner =
      BuildRunner(std::span<const std::uint8_t>(runnerTemplate->data(), runnerTemplate->size()),
                  std::move(*payload), made.reason);
  runnerTemplate.reset();
  payload.reset();
  if (!runner) {
    made.step = MakeStep::kBuild;
    return made;
  }
  std::string unfit;
  const IoResult written = WriteReplacing(fs, output, [&](OutputFile& file) {
    FileSink sink(file);
    if (runner->WriteTo(sink, unfit)) return IoResult::Ok();
    return sink.failure ? sink.failure.value() : IoResult::Failed(unfit);
  });
  if (!written) {
    const bool built = unfit.empty();
    made.step = built ? MakeStep::kWrite : MakeStep::kBuild;
    made.reason = built ? written.reason : "cannot write the runner: " + unfit;
    return made;
  }
  made.targets = targets;
  made.files = files;
  made.bytes = bytes;
  return made;
}

}  // namespace pbo::maker
