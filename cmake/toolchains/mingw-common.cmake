# What both MinGW-w64 toolchains share, given PBO_MINGW_TRIPLE. The -posix compilers
# provide std::thread and std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${PBO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PBO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PBO_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${PBO_MINGW_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${PBO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Both word sizes run under Wine: CTest starts every test program through the build's
# wrapper (tests/CMakeLists.txt writes it).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
