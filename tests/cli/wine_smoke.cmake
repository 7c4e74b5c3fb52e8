# The Windows build of the tool under Wine: a round trip of a small folder, verify, and
# the exit codes of a failure and of bad usage. Run by CTest with
#   cmake -DPBO=pbo.exe -DEMULATOR=wine-run.sh -DWORK=folder -P wine_smoke.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_tool expected)
  # The timeout only ends a run that hangs (each takes seconds, most of them Wine's start).
  execute_process(COMMAND ${EMULATOR} ${PBO} ${ARGN} WORKING_DIRECTORY ${WORK} TIMEOUT 120
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected)
    message(FATAL_ERROR "pbo ${ARGN}: exit code ${code}, expected ${expected}\n${out}\n${err}")
  endif()
  set(last_error "${err}" PARENT_SCOPE)
endfunction()

set(names "config.cpp" "Data/b.txt" "data_x/c.txt" "_first.txt" "deep/er/z.txt")
foreach(name IN LISTS names)
  string(REPEAT "${name} repeats; " 50 content)
  file(WRITE ${WORK}/mod/${name} "${content}")
endforeach()
file(WRITE ${WORK}/mod/empty.txt "")

run_tool(0 pack -q mod out.pbo)
run_tool(0 verify -q out.pbo)
run_tool(0 unpack -q out.pbo back)

foreach(name IN LISTS names ITEMS empty.txt)
  file(READ ${WORK}/mod/${name} original)
  file(READ ${WORK}/back/out/${name} unpacked)
  if(NOT original STREQUAL unpacked)
    message(FATAL_ERROR "${name} differs after the round trip")
  endif()
endforeach()

# Paths that start with '/' or '\\' are paths, never options written the Windows way: a
# Unix path as Wine's users give it, a "\\?\" path and a UNC path (of no server: named in
# the error, not refused as usage).
run_tool(0 pack -q mod ${WORK}/slash.pbo)
run_tool(0 unpack -q ${WORK}/slash.pbo ${WORK}/slash-back)
if(NOT EXISTS ${WORK}/slash-back/slash/deep/er/z.txt)
  message(FATAL_ERROR "unpacking to a Unix path missed its entries")
endif()
string(REPLACE "/" "\\" work_backslashed "${WORK}")
run_tool(0 verify -q "\\\\?\\Z:${work_backslashed}\\slash.pbo")
run_tool(1 list "\\\\nohost\\share\\slash.pbo")
if(NOT last_error MATCHES "nohost")
  message(FATAL_ERROR "a UNC path was not taken as a path: ${last_error}")
endif()

# Unpacking over what is there: a second hard link at an entry's name, to a file outside
# the folder, is replaced, never written through.
file(WRITE ${WORK}/outside/secret.txt "secret")
file(MAKE_DIRECTORY ${WORK}/again/out)
file(CREATE_LINK ${WORK}/outside/secret.txt ${WORK}/again/out/config.cpp)
run_tool(0 unpack -q out.pbo again)
file(READ ${WORK}/outside/secret.txt outside_content)
if(NOT outside_content STREQUAL "secret")
  message(FATAL_ERROR "unpacking wrote through a hard link to a file outside its folder")
endif()
file(READ ${WORK}/mod/config.cpp original)
file(READ ${WORK}/again/out/config.cpp unpacked)
if(NOT original STREQUAL unpacked)
  message(FATAL_ERROR "the entry at a hard link's name was not written")
endif()

run_tool(1 pack missing)
if(NOT last_error MATCHES "missing")
  message(FATAL_ERROR "the error does not name the path: ${last_error}")
endif()
run_tool(2 pack mod --bogus)

# Project files past the reader's bounds, each refused with its line before the parser,
# which descends once per level, sees them: 100 KB of ".a" in one key took it past the
# end of its stack ("Unhandled stack overflow").
string(REPEAT ".a" 50000 deep_key)
file(WRITE ${WORK}/deep-key.toml "title = \"x\"\nx${deep_key} = 1\n")
string(REPEAT "{a = " 50000 deep_open)
string(REPEAT "}" 50000 deep_close)
file(WRITE ${WORK}/deep-tables.toml "x = ${deep_open}1${deep_close}\n")
foreach(deep IN ITEMS "deep-key.toml|a dotted key of more than 16 parts \\(line 2\\)"
                      "deep-tables.toml|tables and arrays nested more than 16 deep \\(line 1\\)")
  string(REPLACE "|" ";" deep "${deep}")
  list(GET deep 0 project)
  list(GET deep 1 expected)
  run_tool(1 make-patch ${project} --template none.exe)
  if(NOT last_error MATCHES "${project}: project: ${expected}")
    message(FATAL_ERROR "${project} was not refused with its line: ${last_error}")
  endif()
endforeach()

# A named pipe of the test's own as archive: refused at once as no regular file, never
# waited on.
execute_process(COMMAND mkfifo ${WORK}/pipe.pbo RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "mkfifo ${WORK}/pipe.pbo failed")
endif()
run_tool(1 list pipe.pbo)
if(NOT last_error MATCHES "pipe.pbo: not a regular file")
  message(FATAL_ERROR "a pipe as archive was not refused as no regular file: ${last_error}")
endif()

# Restore: the archive a second pack replaced comes back byte for byte, the one it
# replaced becomes the backup; without a backup, nothing to restore (exit code 1).
file(SHA256 ${WORK}/out.pbo packed_first)
file(APPEND ${WORK}/mod/config.cpp "changed")
run_tool(0 pack -q mod out.pbo)
file(SHA256 ${WORK}/out.pbo packed_second)
run_tool(0 restore out.pbo)
file(SHA256 ${WORK}/out.pbo restored)
file(SHA256 ${WORK}/out.pbo.bak kept)
if(NOT restored STREQUAL packed_first OR NOT kept STREQUAL packed_second)
  message(FATAL_ERROR "restore did not swap out.pbo and out.pbo.bak")
endif()
run_tool(1 restore none.pbo)
if(NOT last_error MATCHES "none.pbo: not restored: no none.pbo.bak to restore")
  message(FATAL_ERROR "a missing backup was not named: ${last_error}")
endif()
