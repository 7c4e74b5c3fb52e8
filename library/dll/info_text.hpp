#pragma once
// The constant text that _GetInfoDll hands out: five lines joined by CR LF, no line break
// after the last.

namespace pbo::dll {

inline constexpr char kInfoText[] =
    "mirtal Dynamic-link library\r\n"
    "version 1.7 (build 07.07.2005)\r\n"
    "\r\n"
    "All functions written by Kestrin\r\n"
    "Contacts: <kestrin@example.org>";

}  // namespace pbo::dll
