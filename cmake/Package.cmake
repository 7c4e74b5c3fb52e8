# The release archive, `cmake --build --preset win32 --target package`: the tool, the bare
# runner template `pbo make-patch` fills in, the patch generator's window (Windows builds),
# the README and the sample project, in
#   pbo-<version>-win32.zip     (the i686 build; win64 likewise)
#   pbo-<version>-<system>.tar.gz  (a native build: the Linux tool with the i686 template)
# each inside a folder of the same name. The version is the project's, which `pbo
# --version` prints.
#
# The template is always the i686 runner, the one that ships: a native build takes it
# from the win32 build tree (PBO_RUNNER_TEMPLATE) and also copies it beside its own `pbo`,
# where `pbo make-patch` looks for it.

set(PBO_EXAMPLE_SOURCE ${PROJECT_SOURCE_DIR}/examples/torvik)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PBO_PACKAGE_SYSTEM win32)
  else()
    set(PBO_PACKAGE_SYSTEM win64)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" PBO_PACKAGE_SYSTEM)
  set(CPACK_GENERATOR TGZ)
  set(PBO_RUNNER_TEMPLATE ${PROJECT_SOURCE_DIR}/build/win32/bin/runner.exe CACHE FILEPATH
      "The i686 runner template the native package carries (built by the win32 preset)")
endif()
set(PBO_PACKAGE_NAME pbo-${PROJECT_VERSION}-${PBO_PACKAGE_SYSTEM})

# Install time (the package target) stops with this message instead of CMake's own
# "cannot find" when a part of the layout is missing.
function(pbo_install_requires path what)
  install(CODE "if(NOT EXISTS \"${path}\")
  message(FATAL_ERROR \"The package needs ${what}: ${path} is missing\")
endif()")
endfunction()

install(TARGETS pbo RUNTIME DESTINATION .)
if(WIN32)
  if(TARGET runner)
    install(PROGRAMS $<TARGET_FILE:runner> DESTINATION .)
  else()
    # A build without the template cannot make the release archive (a runner.exe lying in
    # bin/ from elsewhere is not taken).
    install(CODE "message(FATAL_ERROR \"The package needs the runner template: this build has no target runner\")")
  endif()
  # The patch generator's window fills in the runner.exe beside itself, so the two travel
  # in the same folder.
  if(TARGET patchgen)
    install(PROGRAMS $<TARGET_FILE:patchgen> DESTINATION .)
  else()
    install(CODE "message(FATAL_ERROR \"The package needs the patch generator: this build has no target patchgen\")")
  endif()
else()
  pbo_install_requires(${PBO_RUNNER_TEMPLATE}
                       "the i686 runner template; build it with `cmake --build --preset win32 --target runner` or set PBO_RUNNER_TEMPLATE")
  install(PROGRAMS ${PBO_RUNNER_TEMPLATE} DESTINATION . RENAME runner.exe)

  # The template beside the native `pbo`, refreshed by every build, for `pbo make-patch`
  # run from the build tree. A missing template is no failure here: only making a patch
  # needs it, and that says so.
  add_custom_target(pbo_runner_template ALL
    COMMAND ${CMAKE_COMMAND} -DFROM=${PBO_RUNNER_TEMPLATE} -DTO=${CMAKE_BINARY_DIR}/bin/runner.exe
            -P ${PROJECT_SOURCE_DIR}/cmake/CopyRunnerTemplate.cmake
    COMMENT "Runner template beside pbo"
    VERBATIM)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
pbo_install_requires(${PBO_EXAMPLE_SOURCE} "the sample project")
# The folder as it stands in the source tree, without the repository's own files.
install(DIRECTORY ${PBO_EXAMPLE_SOURCE} DESTINATION examples PATTERN ".git*" EXCLUDE)

set(CPACK_PACKAGE_NAME pbo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PBO_PACKAGE_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pbo: the .pbo archive tool and the patch runner template")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The archive lands in the build tree's top folder.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)

# The layout checked: the package built and listed, each file of the layout in it. In the
# shipping build only (the native package needs the win32 build's template first), and
# once the build has the template to pack.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT TARGET runner)
  message(STATUS "No package test: this build has no runner template (target runner)")
elseif(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(PBO_PACKAGE_FILES pbo.exe runner.exe patchgen.exe README.md examples/torvik/description.txt
      examples/torvik/banner.bmp examples/torvik/patch.ico examples/torvik/project.toml
      examples/torvik/patch/Torvik/config.cpp)
  add_test(NAME pbo_package
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DPACKAGE=${CMAKE_BINARY_DIR}/${PBO_PACKAGE_NAME}.zip
                   -DTOP=${PBO_PACKAGE_NAME} "-DFILES=${PBO_PACKAGE_FILES}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckPackage.cmake)
  set_tests_properties(pbo_package PROPERTIES LABELS package TIMEOUT 600 RUN_SERIAL ON)
endif()
