#pragma once
// The window's fields and the project they show: each text field one key of the project,
// the target list its [[target]] tables, and under each field the line that shows its
// problems.

#include <windows.h>

#include <string>
#include <vector>

#include "maker/project.hpp"

namespace generator {

// The project's single-text fields: its key and the edit and problem line showing it.
struct TextField {
  const char* key;
  int edit;
  int problem;
};

// title, description, banner, icon, link, credit, version: the order of the project file.
const std::vector<TextField>& TextFields();

// The field whose edit is `edit`; nullptr for another control.
const TextField* FieldOfEdit(int edit);

// Fills every field from `project` (target list included; the first target selected).
void ShowProject(HWND dialog, const pbo::maker::PatchProject& project);

// The project the fields show, its targets as `targets` holds them.
pbo::maker::PatchProject ReadProject(HWND dialog,
                                     const std::vector<pbo::maker::ProjectTarget>& targets);

// The target list's line for one target.
std::wstring TargetLine(const pbo::maker::ProjectTarget& target);

// Rewrites the target list from `targets`, `selected` selected (-1: none), and the
// target's fields (archive, files, from, to, removals) from the selected target.
void ShowTargets(HWND dialog, const std::vector<pbo::maker::ProjectTarget>& targets, int selected);

// Each problem under its field ("target 2: files", "target 2: from" under the targets:
// the target's fields show only the selected target, the line names which); the lines
// of fields without a problem emptied.
void ShowProblems(HWND dialog, const std::vector<pbo::maker::ProjectProblem>& problems);
void ClearProblems(HWND dialog);

}  // namespace generator
