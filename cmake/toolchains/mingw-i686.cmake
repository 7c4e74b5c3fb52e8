# i686 Windows: the shipping build. Its files are checked statically and run under Wine's
# 32-bit half, as on 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PBO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
