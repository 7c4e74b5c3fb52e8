/*
 * Copies a patch project between memory and the dialog's controls. The table in TextFields ties
 * each text key to its edit and its problem line, and filling, reading and clearing all walk it,
 * so they cover the same fields. Targets work differently: the list holds only display lines and
 * the edits beside it show one target, so the caller keeps the real vector and passes it in. Text
 * is UTF-8 in the project and wide in the controls, and is converted on the way.
 */
#include "project_form.hpp"

#include <string_view>

#include "generator_ids.h"
#include "removal_text.hpp"
#include "wide_text.hpp"

namespace generator {
namespace {

using pbo::maker::PatchProject;
using pbo::maker::ProjectProblem;
using pbo::maker::ProjectTarget;

// A key that matches no test ends at credit, so a new row in TextFields needs its own test here,
// or it would read and overwrite the credit. The pointer leads into `project` and lasts no longer
// than it does.
std::string* ValueOf(PatchProject& project, std::string_view key) {
  if (key == "title") return &project.title;
  if (key == "description") return &project.description;
  if (key == "banner") return &project.banner;
  if (key == "icon") return &project.icon;
  if (key == "link") return &project.link;
  if (key == "version") return &project.version;
  return &project.credit;
}

std::string Text(HWND dialog, int id) {
  return Utf8(WindowText(GetDlgItem(dialog, id)));
}

void SetText(HWND dialog, int id, const std::string& utf8) {
  SetWindowTextTo(GetDlgItem(dialog, id), Wide(utf8));
}

// The problem line a field name belongs to: "target", "target 2: archive" and
// "target 2: files" all go under the target list.
int ProblemLineOf(const std::string& field) {
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  if (field.rfind("target", 0) == 0) return IDC_TARGETS_PROBLEM;
  for (const TextField& text : TextFields()) {
    if (field == text.key) return text.problem;
  }
  // A field without a line of its own is still reported, in the summary.
  return IDC_SUMMARY;
}

}  // namespace

const std::vector<TextField>& TextFields() {
  // Built once, on the first call, and never changed, so the pointers FieldOfEdit hands out stay
  // valid.
  static const std::vector<TextField> fields = {
      {"title", IDC_TITLE, IDC_TITLE_PROBLEM},
      {"description", IDC_DESCRIPTION, IDC_DESCRIPTION_PROBLEM},
      {"banner", IDC_BANNER, IDC_BANNER_PROBLEM},
      {"icon", IDC_ICON_FILE, IDC_ICON_FILE_PROBLEM},
      {"link", IDC_LINK, IDC_LINK_PROBLEM},
      {"credit", IDC_CREDIT, IDC_CREDIT_PROBLEM},
      {"version", IDC_VERSION, IDC_VERSION_PROBLEM},
  };
  return fields;
}

const TextField* FieldOfEdit(int edit) {
  for (const TextField& field : TextFields()) {
    if (field.edit == edit) return &field;
  }
  return nullptr;
}

void ShowProject(HWND dialog, const PatchProject& project) {
  // A copy, because ValueOf needs a project it may change.
  PatchProject shown = project;
  for (const TextField& field : TextFields())
    SetText(dialog, field.edit, *ValueOf(shown, field.key));
  // With no targets, -1 selects nothing and blanks the target's fields.
  ShowTargets(dialog, project.targets, project.targets.empty() ? -1 : 0);
}

PatchProject ReadProject(HWND dialog, const std::vector<ProjectTarget>& targets) {
  PatchProject project;
  for (const TextField& field : TextFields())
    *ValueOf(project, field.key) = Text(dialog, field.edit);
  // The controls show just one target in full, so the list cannot be read back from them.
  project.targets = targets;
  return project;
}

// Archive "a.pbo" with folder "new" gives "a.pbo  <-  new"; with a new version "b.pbo" as well, it
// gives "a.pbo  <-  b.pbo + new".
std::wstring TargetLine(const ProjectTarget& target) {
  const std::wstring archive = target.archive.empty() ? L"(no archive)" : Wide(target.archive);
  // What the patch lays over the archive: the new version, the folder of files, or both
  // (the folder's files over the new version's).
  std::wstring source = target.files.empty() ? L"(no folder)" : Wide(target.files);
  if (!target.to.empty())
    source = Wide(target.to) + (target.files.empty() ? L"" : L" + " + Wide(target.files));
  return archive + L"  <-  " + source;
}

void ShowTargets(HWND dialog, const std::vector<ProjectTarget>& targets, int selected) {
  const HWND list = GetDlgItem(dialog, IDC_TARGETS);
  // Lines are added in the vector's order because a list index is used as an index into `targets`;
  // a sorting list box would break that.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const ProjectTarget& target : targets) {
    const std::wstring line = TargetLine(target);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  // For -1 the cast gives the value that clears the selection. This message raises no
  // LBN_SELCHANGE, so TargetSelected is not called back from here.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  // An index past the end counts as no selection; the sign is tested first, since the cast would
  // turn -1 into a huge number.
  const bool any = selected >= 0 && static_cast<std::size_t>(selected) < targets.size();
  // Without a selection an empty target blanks the fields, so no text of an earlier one remains.
  const ProjectTarget shown = any ? targets[static_cast<std::size_t>(selected)] : ProjectTarget{};
  SetText(dialog, IDC_TARGET_ARCHIVE, shown.archive);
  SetText(dialog, IDC_TARGET_FILES, shown.files);
  SetText(dialog, IDC_TARGET_FROM, shown.from);
  SetText(dialog, IDC_TARGET_TO, shown.to);
  SetText(dialog, IDC_TARGET_REMOVALS, TextOfRemovals(shown.remove));
  for (const int id : {IDC_TARGET_ARCHIVE, IDC_TARGET_FILES, IDC_TARGET_BROWSE, IDC_TARGET_REMOVE,
                       IDC_TARGET_FROM, IDC_TARGET_FROM_BROWSE, IDC_TARGET_TO,
                       IDC_TARGET_TO_ARCHIVE, IDC_TARGET_TO_FOLDER, IDC_TARGET_REMOVALS}) {
    EnableWindow(GetDlgItem(dialog, id), any ? TRUE : FALSE);
  }
  // Of three targets, the first can only go down, the middle one both ways and the last only up.
  EnableWindow(GetDlgItem(dialog, IDC_TARGET_UP), any && selected > 0 ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_TARGET_DOWN),
               any && static_cast<std::size_t>(selected) + 1 < targets.size() ? TRUE : FALSE);
}

void ShowProblems(HWND dialog, const std::vector<ProjectProblem>& problems) {
  // Needed first, because the loop appends to whatever a line already shows.
  ClearProblems(dialog);
  for (const ProjectProblem& problem : problems) {
    const int line = ProblemLineOf(problem.field);
    // Under the target list the field names which target; under a text field its own name
    // would only repeat the label beside it.
    const std::string said =
        line == IDC_TARGETS_PROBLEM ? problem.field + ": " + problem.message : problem.message;
    const HWND control = GetDlgItem(dialog, line);
    std::wstring text = WindowText(control);
    // Two problems of one text field share a line as "first; second", while those of targets go on
    // separate lines.
    if (!text.empty()) text += line == IDC_TARGETS_PROBLEM ? L"\n" : L"; ";
    SetWindowTextTo(control, text + Wide(said));
  }
}

// The summary is left alone, so a problem sent there is added to the text it already holds.
void ClearProblems(HWND dialog) {
  for (const TextField& field : TextFields()) SetText(dialog, field.problem, {});
  SetText(dialog, IDC_TARGETS_PROBLEM, {});
}

}  // namespace generator
