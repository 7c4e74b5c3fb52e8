# x86-64 Windows: the second word size, built from the same source and run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PBO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
