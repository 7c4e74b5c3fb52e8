# i686 Windows: the shipping build. Its programs cannot run on these machines; its tests
# check the built files statically.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PBO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
