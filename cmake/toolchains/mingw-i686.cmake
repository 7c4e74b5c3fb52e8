# i686 Windows: the shipping build. Its programs cannot run on these machines; its tests
# check the built files statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PBO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PBO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PBO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PBO_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${PBO_MINGW_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${PBO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
