#pragma once
// A runner's resources stand in one language each. Windows finds a resource by the user's
// language, so a runner holding one in two languages may read another manifest, other
// patch files or other windows than the one the maker wrote and `pbo apply` reads (both
// take the first the resource tree lists). Such a runner, or a template for one, is
// refused rather than guessed at.

#include <string>

#include "pe/resource_table.hpp"

namespace pbo::maker {

// Empty when every resource `make-patch` rewrites in a template (its windows, payload
// manifest, description, banner, icon groups and their pictures, the archive library)
// stands in one language; else one line naming the first that does not, with the
// languages found.
std::string TemplateLanguageFault(const pe::ResourceTable& table);

// The same for what `pbo apply` reads of a runner: its payload manifest and patch files.
std::string PayloadLanguageFault(const pe::ResourceTable& table);

}  // namespace pbo::maker
