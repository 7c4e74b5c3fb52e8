# Warnings, sanitizers and Windows link rules shared by every target of the project.

add_library(pbo_warnings INTERFACE)
target_compile_options(pbo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-qual
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Werror)

# A native build is sanitized as a whole or not at all (PBO_SANITIZE): every library,
# test, fuzz target and program of it, so each library is built once and a test never
# links a part that runs unchecked.
if(PBO_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The libraries the fuzz targets link carry libFuzzer's coverage instrumentation, so the
# fuzzer sees the code it explores, not only its own entry function. It adds only edge
# counters and comparison hooks; in programs without libFuzzer the sanitizer runtime
# supplies handlers that do nothing, so the unit tests and the tool link and behave the
# same over these libraries.
add_library(pbo_fuzz_coverage INTERFACE)
if(PBO_FUZZ_ENABLED)
  target_compile_options(pbo_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # The library travels alone inside the runner: neither file may need a MinGW runtime DLL.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The shipping build carries no debug information: the library travels inside the runner.
  add_link_options($<$<CONFIG:Release>:-s>)
endif()

# What GoogleTest prints when a filter picked no case: a pass that checked nothing, which
# the Windows tests (one CTest test per program or per filter) count as a failure.
set(PBO_GTEST_NOTHING_RAN "\\[==========\\] 0 tests from 0 test suites ran")

# Registers the cases of a Windows GoogleTest program that `filter` picks as one CTest test
# `name`, run under Wine with GoogleTest's full output (see pbo_add_gtest); a filter that
# picks nothing fails. The caller sets the fixtures, labels and limits.
function(pbo_add_gtest_cases name target filter)
  add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter} ${ARGN})
  set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${PBO_GTEST_NOTHING_RAN}")
endfunction()

# Registers a GoogleTest program. Natively every case becomes its own CTest test (a case
# that calls GTEST_SKIP shows as skipped); under Wine (both Windows word sizes) every
# process start costs about a second, so there the program is one test, run with
# GoogleTest's full output: its "[  SKIPPED ]" lines stay in CTest's log
# (Testing/Temporary/LastTest.log), where scripts/test.sh finds and names them.
# PREFIX (optional) goes before every native test name, so `ctest -R` can pick a program.
function(pbo_add_gtest target)
  cmake_parse_arguments(ARG "" "PREFIX" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine LABELS wine TIMEOUT 600
                         FAIL_REGULAR_EXPRESSION "${PBO_GTEST_NOTHING_RAN}")
  else()
    include(GoogleTest)
    # Each case gets its own time limit, so a case that never ends (an encoder loop gone
    # wrong) fails by name instead of stalling the whole run.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}" NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# Marks a 32-bit Windows program that loads the archive library as large-address-aware:
# on a 64-bit Windows it then has 4 GB of address space instead of 2 GB, room for a mapped
# archive near the format's 2 GiB limit beside the buffers of its largest entry. The mark
# belongs to the program (the library's own header cannot ask for it); the 64-bit build
# needs none.
function(pbo_large_address_aware target)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  endif()
endfunction()
