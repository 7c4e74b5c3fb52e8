#pragma once
// The texts of the library's error boxes, word for word as callers and their users have
// always seen them (their spelling included: programs and guides quote them).

#include <string>

#include "ops/status.hpp"

namespace pbo::dll {

std::string BoxText(const Status& status);

}  // namespace pbo::dll
