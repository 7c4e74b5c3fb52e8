#pragma once
// A window's picture as the screen shows it, saved as a 24-bit bitmap file: the README's
// pictures of the patch generator are taken by its driver (see scripts/generator_pictures.sh).

#include <windows.h>

#include <string>

namespace generator_test {

// Copies the screen under `window`'s rectangle (frame included) into the bitmap file `path`.
// False when the window has no area or the picture could not be taken or written.
bool SaveWindowPicture(HWND window, const std::string& path);

// The folder the driver saves its pictures in, from PBO_GENERATOR_PICTURES; empty when the
// variable is unset, and then no picture is taken.
std::string PictureFolder();

}  // namespace generator_test
