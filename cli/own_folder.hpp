#pragma once
// The folder the tool's own program file stands in: the release puts the runner template
// beside it.

#include <string>

namespace pbo::tool {

// '\'-separated, as the file system interface takes paths; empty when the system does not
// say.
std::string OwnFolder();

}  // namespace pbo::tool
