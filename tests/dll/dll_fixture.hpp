#pragma once
// Every DLL test starts from the same place: mirtal.dll loaded by name, a host window with
// its progress bar and label, a catcher for message boxes, and a fresh folder.

#include <gtest/gtest.h>

#include <string>

#include "box_catcher.hpp"
#include "host_window.hpp"
#include "mirtal_library.hpp"
#include "scratch.hpp"

namespace mirtal_test {

inline constexpr char kCaption[] = "Error has occured";

class DllTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(dll.module(), nullptr) << "mirtal.dll did not load";
    ASSERT_NE(dll.pack, nullptr);
    ASSERT_NE(dll.compress, nullptr);
    ASSERT_NE(dll.decompress, nullptr);
    ASSERT_NE(dll.info, nullptr);
  }

  // Calls a working export with the host's windows as owner, bar and label. The result
  // byte must be exactly 0 or 1, and the export must have removed its arguments.
  bool Call(WorkingExport function, const char* source, const char* destination) {
    return Checked(
        CallChecked(function, host.window(), source, destination, host.bar(), host.label()));
  }
  static bool Checked(CheckedCall call) {
    EXPECT_EQ(call.stackDrift, 0) << "the export left its arguments on the stack: not stdcall";
    EXPECT_LE(call.result, 1) << "the result byte is not a boolean";
    return call.result == 1;
  }
  bool Call(WorkingExport function, const std::string& source, const std::string& destination) {
    return Call(function, source.c_str(), destination.c_str());
  }

  // Exactly one box was shown since the last check: the library's caption, OK only, no
  // icon, owned by the host window, with `text`.
  void ExpectOneBox(const std::string& text) {
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const CapturedBox& box = boxes.boxes()[0];
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.owner, host.window());
    EXPECT_EQ(box.buttons, 1);
    EXPECT_FALSE(box.hasIcon);
    boxes.Clear();
  }

  MirtalLibrary dll;
  HostWindow host;
  BoxCatcher boxes;
  ScratchFolder scratch;
};

// The working exports by name, for tables of cases.
struct PackerCase {
  const char* name;
  WorkingExport MirtalLibrary::*function;
};
inline constexpr PackerCase kPackers[] = {{"_PackPbo", &MirtalLibrary::pack},
                                          {"_CompressPbo", &MirtalLibrary::compress}};

}  // namespace mirtal_test
