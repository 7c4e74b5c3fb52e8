#pragma once
// A runner template made from scratch, for the tests of `make-patch` and `apply` that need
// no Windows build: a program file holding every resource the maker rewrites, each in one
// language, around code that does not run. A test adds a second language of one of them.

#include <vector>

#include "pe/resource_table.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {

// The language every resource of the template stands in.
inline constexpr std::uint16_t kTemplateLanguage = 0x0409;

// The template's resources, in tree order: both windows (the information window with its
// credit line and link), the payload manifest, the description, the banner, both icon
// groups with their picture, and the archive library.
pe::ResourceTable RunnerTemplateResources();

// A program file holding `resources`.
Bytes ProgramWith(const pe::ResourceTable& resources);

}  // namespace pbo::tooltest
