# A patch runner made at build time the way a modder makes one: the build's own `pbo
# make-patch` fills the build's runner template in from a project file. The build has no
# payload writer of its own, so what it ships and what the tool makes cannot disagree.
#
#   pbo_make_patch(<name> PROJECT <project.toml> OUTPUT <runner.exe> [DEPENDS <file>...])
#
# Adds the target <name> (built by default), which writes OUTPUT with the tool of this
# build tree (pbo.exe under Wine in the Windows trees, through the tree's wine-run.sh in
# its mode without a display) over the template `runner`. OUTPUT is made again when the
# tool, the template or any file below the project file's folder changes (a file added
# there reconfigures the build and so rebuilds it too). The build does not read the
# project itself: only the tool does, so a project keeps its files beside it, and files
# it names elsewhere are listed with DEPENDS.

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

  # Every file of the project's folder: more than the project may name, never less, so a
  # rebuild is at worst one too many.
  get_filename_component(project_dir ${ARG_PROJECT} DIRECTORY)
  file(GLOB_RECURSE inputs LIST_DIRECTORIES false CONFIGURE_DEPENDS "${project_dir}/*")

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
