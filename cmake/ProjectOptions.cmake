# Warnings, sanitizers and Windows link rules shared by every target of the project.

add_library(pbo_warnings INTERFACE)
target_compile_options(pbo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-qual
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Werror)

add_library(pbo_sanitizers INTERFACE)
if(PBO_SANITIZE AND NOT WIN32)
  target_compile_options(pbo_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(pbo_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

if(WIN32)
  # The library travels alone inside the runner: neither file may need a MinGW runtime DLL.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The shipping build carries no debug information: the library travels inside the runner.
  add_link_options($<$<CONFIG:Release>:-s>)
endif()

# Registers a GoogleTest program. Natively every case becomes its own CTest test; under
# Wine (both Windows word sizes) every process start costs about a second, so there the
# program is one test.
# PREFIX (optional) goes before every native test name, so `ctest -R` can pick a program.
function(pbo_add_gtest target)
  cmake_parse_arguments(ARG "" "PREFIX" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine LABELS wine TIMEOUT 600)
  else()
    include(GoogleTest)
    # Each case gets its own time limit, so a case that never ends (an encoder loop gone
    # wrong) fails by name instead of stalling the whole run.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}" NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 120)
  endif()
endfunction()
