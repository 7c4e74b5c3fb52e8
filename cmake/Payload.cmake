# The payload a patch runner carries inside itself: the patch files, the archive library of
# the same build, the description, the title, the banner, the icon, the link cursor and the
# texts of the information window.
#
#   pbo_add_payload(<program>
#     TITLE <text> TARGETS <archive>... FILES_DIR <folder>
#     DESCRIPTION <file> BANNER <file> ICON <file> CURSOR <file>
#     LINK_ADDRESS <text> CREDIT_LINE <text>
#     LIBRARY <library target>
#     CONFIG_TEMPLATE <payload_config.hpp.in> RC_TEMPLATE <patch.rc.in>
#     [RESOURCE_HEADERS <header>...])
#
# Checks the settings (bare archive names, every patch file inside a target's folder, every
# target with at least one file), writes payload_config.hpp (the archive names, the patch
# files' resource names and paths, the link address) and patch.rc into the current binary
# folder, adds the script to <program>'s sources and that folder to its include path, and
# builds <program> after the library it carries.

# Text escapes: a resource script doubles its quotes, C++ escapes quotes and backslashes.
function(pbo_rc_string out text)
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(pbo_cpp_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(pbo_add_payload program)
  cmake_parse_arguments(ARG ""
    "TITLE;FILES_DIR;DESCRIPTION;BANNER;ICON;CURSOR;LINK_ADDRESS;CREDIT_LINE;LIBRARY;CONFIG_TEMPLATE;RC_TEMPLATE"
    "TARGETS;RESOURCE_HEADERS" ${ARGN})
  foreach(required TITLE FILES_DIR DESCRIPTION BANNER ICON CURSOR LINK_ADDRESS LIBRARY
                   CONFIG_TEMPLATE RC_TEMPLATE)
    if(NOT DEFINED ARG_${required})
      message(FATAL_ERROR "pbo_add_payload(${program}): ${required} is missing")
    endif()
  endforeach()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pbo_add_payload(${program}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR})

  # Targets and their base names (the name without its last extension).
  set(PBO_TARGET_LIST "")
  set(target_bases "")
  list(LENGTH ARG_TARGETS PBO_TARGET_COUNT)
  if(PBO_TARGET_COUNT EQUAL 0)
    message(FATAL_ERROR "PBO_PATCH_TARGETS names no archive")
  endif()
  foreach(target_name IN LISTS ARG_TARGETS)
    if(target_name MATCHES "[\\\\/:]")
      message(FATAL_ERROR "PBO_PATCH_TARGETS: '${target_name}' must be a bare file name")
    endif()
    string(REGEX REPLACE "\\.[^.]*$" "" base "${target_name}")
    list(APPEND target_bases "${base}")
    pbo_cpp_string(escaped "${target_name}")
    string(APPEND PBO_TARGET_LIST "\"${escaped}\", ")
  endforeach()

  # Patch files: PATCH1, PATCH2, ... of type RCDATA1, in sorted path order. Each must lie in
  # the folder of a target, and each target needs at least one file, or its copy step fails.
  file(GLOB_RECURSE patch_files LIST_DIRECTORIES false RELATIVE ${ARG_FILES_DIR}
       CONFIGURE_DEPENDS ${ARG_FILES_DIR}/*)
  list(SORT patch_files)
  list(LENGTH patch_files PBO_PATCH_FILE_COUNT)
  set(PBO_RC_PATCH_FILES "")
  set(PBO_PATCH_FILE_LIST "")
  set(patch_file_paths "")
  set(index 0)
  string(TOLOWER "${target_bases}" bases_lower)
  foreach(relative IN LISTS patch_files)
    math(EXPR index "${index} + 1")
    string(REGEX REPLACE "/.*$" "" top "${relative}")
    if(top STREQUAL relative)
      message(FATAL_ERROR "Patch file '${relative}' lies outside every target folder of ${ARG_FILES_DIR}")
    endif()
    string(TOLOWER "${top}" top_lower)
    if(NOT top_lower IN_LIST bases_lower)
      message(FATAL_ERROR "Patch folder '${top}' matches no entry of PBO_PATCH_TARGETS (${ARG_TARGETS})")
    endif()
    string(REPLACE "/" "\\" windows_relative "${relative}")
    pbo_cpp_string(escaped "${windows_relative}")
    string(APPEND PBO_PATCH_FILE_LIST "{\"PATCH${index}\", \"${escaped}\"}, ")
    string(APPEND PBO_RC_PATCH_FILES "PATCH${index} RCDATA1 \"${ARG_FILES_DIR}/${relative}\"\n")
    list(APPEND patch_file_paths ${ARG_FILES_DIR}/${relative})
  endforeach()
  foreach(base IN LISTS target_bases)
    string(TOLOWER "${base}" base_lower)
    set(found FALSE)
    foreach(relative IN LISTS patch_files)
      string(TOLOWER "${relative}" relative_lower)
      if(relative_lower MATCHES "^${base_lower}/")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "Target '${base}' has no patch file under ${ARG_FILES_DIR}/${base}/")
    endif()
  endforeach()

  pbo_cpp_string(PBO_CPP_LINK_ADDRESS "${ARG_LINK_ADDRESS}")
  configure_file(${ARG_CONFIG_TEMPLATE} ${out_dir}/payload_config.hpp @ONLY)

  # The resource script. The library of the same build goes in through a generator
  # expression, so the script is configured first and then generated.
  pbo_rc_string(PBO_RC_TITLE "${ARG_TITLE}")
  pbo_rc_string(PBO_RC_CREDIT_LINE "${ARG_CREDIT_LINE}")
  pbo_rc_string(PBO_RC_LINK_ADDRESS "${ARG_LINK_ADDRESS}")
  set(PBO_RC_ICON ${ARG_ICON})
  set(PBO_RC_BANNER ${ARG_BANNER})
  set(PBO_RC_DESCRIPTION ${ARG_DESCRIPTION})
  set(PBO_RC_CURSOR "LINKCURSOR CURSOR \"${ARG_CURSOR}\"")
  set(PBO_RC_LIBRARY "MIRTAL DLL \"$<TARGET_FILE:${ARG_LIBRARY}>\"")
  # OBJECT_DEPENDS takes no generator expressions: name the library's fixed output file.
  get_target_property(library_name ${ARG_LIBRARY} OUTPUT_NAME)
  set(resource_inputs ${ARG_ICON} ${ARG_BANNER} ${ARG_DESCRIPTION} ${patch_file_paths}
      ${ARG_RESOURCE_HEADERS} ${ARG_CURSOR}
      ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${library_name}${CMAKE_SHARED_LIBRARY_SUFFIX})
  configure_file(${ARG_RC_TEMPLATE} ${out_dir}/patch.rc.configured @ONLY)
  file(GENERATE OUTPUT ${out_dir}/patch.rc INPUT ${out_dir}/patch.rc.configured)
  set_source_files_properties(${out_dir}/patch.rc PROPERTIES
    GENERATED TRUE OBJECT_DEPENDS "${resource_inputs}")

  target_sources(${program} PRIVATE ${out_dir}/patch.rc)
  target_include_directories(${program} PRIVATE ${out_dir})
  add_dependencies(${program} ${ARG_LIBRARY})
endfunction()
