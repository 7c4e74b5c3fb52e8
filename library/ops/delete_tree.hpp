#pragma once
// Removal of a folder and everything inside it.

#include <string>

#include "platform/platform.hpp"

namespace pbo {

// Deletes every item inside `folder`, then the folder. Read-only, hidden and system items
// go too. A link (symbolic link or junction), met inside or as `folder` itself, is removed
// as a link: what it leads to is never entered nor touched. A deletion that fails is
// passed over and whatever it could not remove stays; true when everything went.
bool DeleteTree(FileSystem& fs, const std::string& folder);

}  // namespace pbo
