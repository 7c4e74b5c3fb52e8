# cmake -DBUILD_DIR=<tree> -DPACKAGE=<archive> -DTOP=<folder> -DFILES=<a;b> -P CheckPackage.cmake
# Builds the release archive of BUILD_DIR afresh and checks that it lists every one of
# FILES inside the folder TOP.
cmake_minimum_required(VERSION 3.25)
file(REMOVE "${PACKAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target package
                RESULT_VARIABLE built OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the package target failed:\n${log}")
endif()
if(NOT EXISTS "${PACKAGE}")
  message(FATAL_ERROR "the package target wrote no ${PACKAGE}:\n${log}")
endif()
# CMake's own archive reader lists zip and tar.gz alike, on every system.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${PACKAGE}"
                RESULT_VARIABLE listed OUTPUT_VARIABLE listing ERROR_VARIABLE problem)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "cannot list ${PACKAGE}: ${problem}")
endif()
message(STATUS "${PACKAGE}:\n${listing}")
string(REPLACE "\n" ";" entries "${listing}")
set(missing "")
foreach(file IN LISTS FILES)
  if(NOT "${TOP}/${file}" IN_LIST entries)
    list(APPEND missing "${TOP}/${file}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing from ${PACKAGE}: ${missing}")
endif()
