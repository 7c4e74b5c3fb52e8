# x86-64 Windows: the build the tests run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PBO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
