# The payload a patch runner carries inside itself: the payload manifest, the patch files,
# the archive library of the same build, the description, the title, the banner, the icon,
# the link cursor and the texts of the information window.
#
#   pbo_add_payload(<program>
#     TITLE <text> {TARGETS <archive>... FILES_DIR <folder> | NO_TARGETS}
#     DESCRIPTION <file> BANNER <file> ICON <file> CURSOR <file>
#     LINK_ADDRESS <text> CREDIT_LINE <text>
#     LIBRARY <library target> APP_MANIFEST <file> RC_TEMPLATE <patch.rc.in>
#     [RESOURCE_HEADERS <header>...] [TRUNCATED_MANIFEST])
#
# Checks the settings (bare archive names, every patch file inside a target's folder, every
# target with at least one file), writes the payload manifest <program>.payload (the link
# address, the archive names, the patch files' resource names and paths) and <program>.rc
# into the current binary folder, adds the script to <program>'s sources, and builds
# <program> after the library it carries.
#
# NO_TARGETS makes a runner without targets or patch files: the template a patch maker
# fills in. TRUNCATED_MANIFEST cuts the manifest's last line end off, a damaged payload
# for the tests of the runner's refusal.

# Text escapes: a resource script doubles its quotes.
function(pbo_rc_string out text)
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A manifest field holds no tab, line end or other control character (the reader refuses
# them; see payload/manifest.hpp).
function(pbo_check_manifest_text what text)
  set(controls "")
  foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    string(APPEND controls "${character}")
  endforeach()
  string(ASCII 127 character)
  if(text MATCHES "[${controls}${character}]")
    message(FATAL_ERROR "${what}: '${text}' holds a tab, line end or other control character")
  endif()
endfunction()

function(pbo_add_payload program)
  cmake_parse_arguments(ARG "NO_TARGETS;TRUNCATED_MANIFEST"
    "TITLE;FILES_DIR;DESCRIPTION;BANNER;ICON;CURSOR;LINK_ADDRESS;CREDIT_LINE;LIBRARY;APP_MANIFEST;RC_TEMPLATE"
    "TARGETS;RESOURCE_HEADERS" ${ARGN})
  foreach(required TITLE DESCRIPTION BANNER ICON CURSOR LINK_ADDRESS LIBRARY APP_MANIFEST
                   RC_TEMPLATE)
    if(NOT DEFINED ARG_${required})
      message(FATAL_ERROR "pbo_add_payload(${program}): ${required} is missing")
    endif()
  endforeach()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pbo_add_payload(${program}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(ARG_NO_TARGETS AND (DEFINED ARG_TARGETS OR DEFINED ARG_FILES_DIR))
    message(FATAL_ERROR "pbo_add_payload(${program}): NO_TARGETS takes no TARGETS or FILES_DIR")
  endif()
  if(NOT ARG_NO_TARGETS AND NOT DEFINED ARG_FILES_DIR)
    message(FATAL_ERROR "pbo_add_payload(${program}): FILES_DIR is missing")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR})

  pbo_check_manifest_text(LINK_ADDRESS "${ARG_LINK_ADDRESS}")
  set(manifest_text "pbo-payload 1\nlink\t${ARG_LINK_ADDRESS}\n")

  # Targets and their base names (the name without its last extension).
  set(target_bases "")
  list(LENGTH ARG_TARGETS target_count)
  if(target_count EQUAL 0 AND NOT ARG_NO_TARGETS)
    message(FATAL_ERROR "PBO_PATCH_TARGETS names no archive")
  endif()
  foreach(target_name IN LISTS ARG_TARGETS)
    if(target_name MATCHES "[\\\\/:]")
      message(FATAL_ERROR "PBO_PATCH_TARGETS: '${target_name}' must be a bare file name")
    endif()
    pbo_check_manifest_text(PBO_PATCH_TARGETS "${target_name}")
    string(REGEX REPLACE "\\.[^.]*$" "" base "${target_name}")
    list(APPEND target_bases "${base}")
    string(APPEND manifest_text "target\t${target_name}\n")
  endforeach()

  # Patch files: PATCH1, PATCH2, ... of type RCDATA1, in sorted path order. Each must lie in
  # the folder of a target, and each target needs at least one file, or its copy step fails.
  set(patch_files "")
  if(NOT ARG_NO_TARGETS)
    file(GLOB_RECURSE patch_files LIST_DIRECTORIES false RELATIVE ${ARG_FILES_DIR}
         CONFIGURE_DEPENDS ${ARG_FILES_DIR}/*)
    list(SORT patch_files)
  endif()
  set(PBO_RC_PATCH_FILES "")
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
    pbo_check_manifest_text("Patch file" "${relative}")
    string(REPLACE "/" "\\" windows_relative "${relative}")
    string(APPEND manifest_text "file\tPATCH${index}\t${windows_relative}\n")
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

  # The manifest as the runner reads it: 8-bit text, LF line ends, the bytes of the
  # settings unchanged. Written only when it changes, so an unchanged payload rebuilds
  # nothing.
  if(ARG_TRUNCATED_MANIFEST)
    string(REGEX REPLACE "\n$" "" manifest_text "${manifest_text}")
  endif()
  set(manifest_file ${out_dir}/${program}.payload)
  set(old_manifest "")
  if(EXISTS ${manifest_file})
    file(READ ${manifest_file} old_manifest)
  endif()
  if(NOT old_manifest STREQUAL manifest_text)
    file(WRITE ${manifest_file} "${manifest_text}")
  endif()

  # The resource script. The library of the same build goes in through a generator
  # expression, so the script is configured first and then generated.
  pbo_rc_string(PBO_RC_TITLE "${ARG_TITLE}")
  pbo_rc_string(PBO_RC_CREDIT_LINE "${ARG_CREDIT_LINE}")
  pbo_rc_string(PBO_RC_LINK_ADDRESS "${ARG_LINK_ADDRESS}")
  set(PBO_RC_ICON ${ARG_ICON})
  set(PBO_RC_BANNER ${ARG_BANNER})
  set(PBO_RC_DESCRIPTION ${ARG_DESCRIPTION})
  set(PBO_RC_MANIFEST ${manifest_file})
  set(PBO_RC_APP_MANIFEST ${ARG_APP_MANIFEST})
  set(PBO_RC_CURSOR "LINKCURSOR CURSOR \"${ARG_CURSOR}\"")
  set(PBO_RC_LIBRARY "MIRTAL DLL \"$<TARGET_FILE:${ARG_LIBRARY}>\"")
  # OBJECT_DEPENDS takes no generator expressions: name the library's fixed output file.
  get_target_property(library_name ${ARG_LIBRARY} OUTPUT_NAME)
  set(resource_inputs ${ARG_ICON} ${ARG_BANNER} ${ARG_DESCRIPTION} ${patch_file_paths}
      ${ARG_RESOURCE_HEADERS} ${ARG_CURSOR} ${manifest_file} ${ARG_APP_MANIFEST}
      ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${library_name}${CMAKE_SHARED_LIBRARY_SUFFIX})
  configure_file(${ARG_RC_TEMPLATE} ${out_dir}/${program}.rc.configured @ONLY)
  file(GENERATE OUTPUT ${out_dir}/${program}.rc INPUT ${out_dir}/${program}.rc.configured)
  set_source_files_properties(${out_dir}/${program}.rc PROPERTIES
    GENERATED TRUE OBJECT_DEPENDS "${resource_inputs}")

  target_sources(${program} PRIVATE ${out_dir}/${program}.rc)
  add_dependencies(${program} ${ARG_LIBRARY})
endfunction()
