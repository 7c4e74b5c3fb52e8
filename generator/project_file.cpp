/*
 * Moves a project between disk and the shared parser and writer, and turns each failure into text
 * for the window. Both directions convert the path to the system's code page first, then do the
 * file work, and answer with a bool, writing `error` only on failure.
 */
#include "project_file.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ops/replace_file.hpp"
#include "platform/win32/win32_file_system.hpp"
#include "wide_text.hpp"

namespace generator {

using pbo::maker::PatchProject;

bool ReadProjectFile(const std::wstring& path, PatchProject& project, std::wstring& error) {
  const std::optional<std::string> ansi = AnsiPath(path);
  if (!ansi) {
    error = L"The name cannot be written in this system's code page.";
    return false;
  }
  pbo::win32::Win32FileSystem fs;
  std::unique_ptr<pbo::FileView> view;
  // Kind and size are known before a byte is read: a pipe or a huge file named as a
  // project neither holds the window up nor fills the memory.
  pbo::ReadRefusal refusal = pbo::ReadRefusal::kNone;
  const pbo::IoResult read =
      fs.ViewBoundedFile(*ansi, pbo::maker::kMostProjectBytes, view, refusal);
  // Refusals come before the general failure because they have wording of their own; `read.reason`
  // is used only when neither applies.
  if (refusal == pbo::ReadRefusal::kTooLarge) {
    error = L"Larger than 1 MB: not a project file.";
    return false;
  }
  if (refusal == pbo::ReadRefusal::kNotRegular) {
    error = L"Not a regular file: not a project file.";
    return false;
  }
  if (!read) {
    error = L"Cannot read the file: " + Wide(read.reason);
    return false;
  }
  std::vector<pbo::maker::ProjectProblem> problems;
  // The parser reads the view's memory directly, without a copy, so `view` has to stay alive
  // through this call.
  const std::optional<PatchProject> parsed = pbo::maker::ParseProject(
      std::string_view(reinterpret_cast<const char*>(view->data()), view->size()), problems);
  if (!parsed) {
    error = L"Not a patch project:";
    // Each problem gets its own line after the heading, as field, colon and message, so one failed
    // read can report several faults.
    for (const pbo::maker::ProjectProblem& problem : problems) {
      error += L"\n" + Wide(problem.field + ": " + problem.message);
    }
    return false;
  }
  // Assigned only after the whole text has parsed, so a failed read leaves the caller's project as
  // it was.
  project = *parsed;
  return true;
}

bool WriteProjectFile(const std::wstring& path, const PatchProject& project, std::wstring& error) {
  const std::optional<std::string> ansi = AnsiPath(path);
  if (!ansi) {
    error = L"The name cannot be written in this system's code page.";
    return false;
  }
  // The whole text is made in memory before the disk is touched; the span below only borrows it,
  // so `text` must outlive the write.
  const std::string text = pbo::maker::WriteProject(project);
  pbo::win32::Win32FileSystem fs;
  const pbo::IoResult written =
      pbo::WriteReplacing(fs, *ansi,
                          std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!written) {
    error = L"Cannot write the file: " + Wide(written.reason);
    return false;
  }
  return true;
}

}  // namespace generator
