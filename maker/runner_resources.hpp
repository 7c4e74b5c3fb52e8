#pragma once
// Where a patch runner keeps the parts of its payload that are not in the payload
// manifest: the names and ids of its resource script. The ids come from the header the
// script itself includes, so the two cannot disagree.

#include <cstdint>

#include "resources/resource_ids.h"

namespace pbo::maker {

inline constexpr char kMainWindow[] = "MAIN_WINDOW";
inline constexpr char kInfoWindow[] = "INFO_WINDOW";
inline constexpr char kMainIcon[] = "MAINICON";
inline constexpr char kDescriptionType[] = "BINRES";
inline constexpr std::uint16_t kErrorBoxIconId = IDI_ERRORBOX;
inline constexpr std::uint16_t kBannerId = IDB_BANNER;
inline constexpr std::uint16_t kDescriptionId = IDR_DESCRIPTION;
inline constexpr std::uint32_t kLinkControl = IDC_INFO_LINK;
inline constexpr std::uint32_t kCreditControl = IDC_INFO_CREDIT;

}  // namespace pbo::maker
