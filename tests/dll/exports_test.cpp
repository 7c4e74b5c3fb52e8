// The library as a caller binds it: the file loads by name from the program's folder and
// its four exports answer by name and ordinal.

#include <windows.h>

#include <string>

#include "dll_fixture.hpp"

namespace mirtal_test {
namespace {

std::string FolderOf(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string text = path;
  return text.substr(0, text.find_last_of('\\'));
}

using Exports = DllTest;

TEST_F(Exports, LoadFromTheProgramFolderByNameAndOrdinal) {
  EXPECT_EQ(FolderOf(dll.module()), FolderOf(nullptr));
  const struct {
    const char* name;
    WORD ordinal;
  } kExports[] = {{"_PackPbo", 1}, {"_CompressPbo", 2}, {"_DecompressPbo", 3}, {"_GetInfoDll", 4}};
  for (const auto& e : kExports) {
    const FARPROC byName = dll.Find(e.name);
    EXPECT_NE(byName, nullptr) << e.name;
    EXPECT_EQ(GetProcAddress(dll.module(), MAKEINTRESOURCEA(e.ordinal)), byName) << e.name;
  }
  // Only the exported spellings exist: no undecorated or stdcall-decorated twins.
  for (const char* other : {"PackPbo", "_PackPbo@20", "PackPbo@20", "GetInfoDll", "DllMain"}) {
    EXPECT_EQ(dll.Find(other), nullptr) << other;
  }
  EXPECT_EQ(GetProcAddress(dll.module(), MAKEINTRESOURCEA(5)), nullptr);
}

TEST_F(Exports, InfoTextIsOneConstantFiveLineText) {
  const char* first = dll.info();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first,
               "mirtal Dynamic-link library\r\n"
               "version 1.7 (build 07.07.2005)\r\n"
               "\r\n"
               "All functions written by Kestrin\r\n"
               "Contacts: <kestrin@example.org>");
  EXPECT_EQ(dll.info(), first);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(host.labelTexts().empty());
}

}  // namespace
}  // namespace mirtal_test
