#pragma once
// An archive TimeStamp as text. The stamp counts seconds since 1970 of the packing
// machine's clock without daylight saving, so it is shown as such, with no zone.

#include <cstdint>
#include <string>

namespace pbo::tool {

// "YYYY-MM-DD hh:mm:ss".
std::string FormatTimeStamp(std::int32_t timeStamp);

}  // namespace pbo::tool
