// Any bytes as a project file: the reader never crashes, and a project it accepts is
// written back as text that reads back equal (nothing of a project is lost between the
// programs that edit it).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "maker/project.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<pbo::maker::ProjectProblem> problems;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto project = pbo::maker::ParseProject(text, problems);
  if (!project) {
    if (problems.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::vector<pbo::maker::ProjectProblem> again;
  const auto reread = pbo::maker::ParseProject(pbo::maker::WriteProject(*project), again);
  if (!reread || !(*reread == *project)) std::abort();
  return 0;
}
