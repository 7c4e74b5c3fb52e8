# A patch runner made at build time the way a modder makes one: the build's own `pbo
# make-patch` fills the build's runner template in from a project file. The build has no
# payload writer of its own, so what it ships and what the tool makes cannot disagree.
#
#   pbo_make_patch(<name> PROJECT <project.toml> OUTPUT <runner.exe> [DEPENDS <file>...])
#
# Adds the target <name> (built by default), which writes OUTPUT with the tool of this
# build tree (pbo.exe under Wine in the Windows trees, through the tree's wine-run.sh in
# its mode without a display) over the template `runner`. OUTPUT is made again when the
# tool, the template, the project file or a file the project names changes: the project's
# `description`, `banner` and `icon`, and every file below each target's `files` folder
# (a file added there reconfigures the build and so rebuilds it too). A path the project
# spells in a form other than a plain "double-quoted" value (escapes, 'literal' strings)
# is not followed: name such files with DEPENDS.

function(pbo_make_patch name)
  cmake_parse_arguments(ARG "" "PROJECT;OUTPUT" "DEPENDS" ${ARGN})
  foreach(required PROJECT OUTPUT)
    if(NOT DEFINED ARG_${required})
      message(FATAL_ERROR "pbo_make_patch(${name}): ${required} is missing")
    endif()
  endforeach()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pbo_make_patch(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT EXISTS ${ARG_PROJECT})
    message(FATAL_ERROR "pbo_make_patch(${name}): no project file ${ARG_PROJECT}")
  endif()

  # The files the project names. The tool reads the project itself and reports every fault
  # at build time; this only finds what the step depends on, so a value it cannot follow
  # costs a missed rebuild, never a different runner.
  get_filename_component(project_dir ${ARG_PROJECT} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_PROJECT})
  file(STRINGS ${ARG_PROJECT} path_lines
       REGEX "^[ \t]*(description|banner|icon|files)[ \t]*=[ \t]*\"[^\"\\\\]*\"")
  set(inputs ${ARG_PROJECT})
  foreach(line IN LISTS path_lines)
    string(REGEX REPLACE "^[ \t]*([a-z]+)[ \t]*=[ \t]*\"([^\"]*)\".*$" "\\1;\\2" key_value
           "${line}")
    list(GET key_value 0 key)
    list(GET key_value 1 value)
    if(value STREQUAL "")
      continue()
    endif()
    get_filename_component(path "${value}" ABSOLUTE BASE_DIR ${project_dir})
    if(key STREQUAL "files")
      file(GLOB_RECURSE folder_files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${path}/*")
      list(APPEND inputs ${folder_files})
    else()
      list(APPEND inputs "${path}")
    endif()
  endforeach()

  # The tool takes Windows paths under Wine: drive Z: is the Linux root.
  if(CMAKE_CROSSCOMPILING)
    set(run ${CMAKE_BINARY_DIR}/wine-run.sh --no-display)
    set(drive "Z:")
  else()
    set(run "")
    set(drive "")
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${run} $<TARGET_FILE:pbo> make-patch -q "${drive}${ARG_PROJECT}"
            -o "${drive}${ARG_OUTPUT}" --template "${drive}$<TARGET_FILE:runner>"
    DEPENDS pbo runner ${inputs} ${ARG_DEPENDS}
    COMMENT "Making ${ARG_OUTPUT} with pbo make-patch"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
