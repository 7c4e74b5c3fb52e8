#pragma once
// AHyperlinkWndClassEx: a one-line label that shows its window text centred, black on the
// button face; blue, underlined and with the hand cursor while the pointer is over it
// (it holds the mouse capture then); a button release opens its address with the shell.
// The program must carry a cursor resource named "LINKCURSOR".

#include <windows.h>

inline constexpr char kHyperlinkClassName[] = "AHyperlinkWndClassEx";

// Registers the class for `module`, the program whose "LINKCURSOR" cursor the control
// shows. Called once at program start; the class stays registered for the process.
bool RegisterHyperlink(HINSTANCE module);

// Sets the address a click opens. The control keeps the pointer, not a copy: `address`
// must stay valid for as long as the window exists. Returns what SetPropA returns.
BOOL SetLinkAddress(HWND window, const char* address);
