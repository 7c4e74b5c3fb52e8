# The Windows build of the tool under Wine: what it writes never takes the place of what it
# reads, which on Windows is known by the volume serial number and file index (a second
# hard link has another name but the same index). Run by CTest with
#   cmake -DPBO=pbo.exe -DEMULATOR=wine-run.sh -DWORK=folder -DSAMPLE=examples/torvik
#         -P wine_outputs.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLE}/ DESTINATION ${WORK}/project)
file(WRITE ${WORK}/runner.exe "MZ: a template, never read: the output is refused first")

# Runs the tool, expects exit code 1 and one error line holding `message`.
function(expect_refused message)
  execute_process(COMMAND ${EMULATOR} ${PBO} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${message}" at)
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT code EQUAL 1 OR at EQUAL -1 OR NOT count EQUAL 1)
    message(FATAL_ERROR "pbo ${ARGN}: exit code ${code}, expected 1 and one line with "
                        "\"${message}\"\n${out}\n${err}")
  endif()
endfunction()

function(expect_same file expected)
  file(READ ${WORK}/${file} now HEX)
  if(NOT now STREQUAL expected)
    message(FATAL_ERROR "${file} was changed")
  endif()
endfunction()

file(READ ${WORK}/project/patch/Torvik/config.cpp config HEX)
file(READ ${WORK}/project/banner.bmp banner HEX)
file(READ ${WORK}/project/project.toml project HEX)

# Second hard links, outside the project's folders.
file(CREATE_LINK ${WORK}/project/patch/Torvik/config.cpp ${WORK}/config.exe)
file(CREATE_LINK ${WORK}/project/banner.bmp ${WORK}/banner.exe)
expect_refused("inside the folder patch/Torvik (target 1: files)"
               make-patch project/project.toml -o config.exe --template runner.exe)
expect_same(project/patch/Torvik/config.cpp "${config}")
expect_refused("is the banner banner.bmp"
               make-patch project/project.toml -o banner.exe --template runner.exe)
expect_same(project/patch/Torvik/config.cpp "${config}")
expect_same(project/banner.bmp "${banner}")
# Spelled another way, and in another letter case.
expect_refused("is the project file"
               make-patch project/project.toml -o project/patch/../PROJECT.toml
               --template runner.exe)
expect_same(project/project.toml "${project}")
expect_refused("is the runner template"
               make-patch project/project.toml -o ./Runner.exe --template runner.exe)
# A runner already there from an earlier run, outside every input, is no input: the check
# lets it through to the template (a stand-in here, refused as such). The folder walk once
# followed the ".." that Windows lists and searched the whole disk for it.
file(WRITE ${WORK}/earlier.exe "an earlier runner")
execute_process(COMMAND ${EMULATOR} ${PBO} make-patch project/project.toml -o earlier.exe
                        --template runner.exe
                WORKING_DIRECTORY ${WORK} TIMEOUT 120
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "an output never replaces an input" at)
if(NOT code EQUAL 1 OR NOT at EQUAL -1 OR NOT err MATCHES "runner.exe")
  message(FATAL_ERROR "make-patch over an earlier runner: exit code ${code}, expected 1 "
                      "and the template refused\n${out}\n${err}")
endif()
file(MAKE_DIRECTORY ${WORK}/out.exe)
expect_refused("out.exe: is a folder, not a file"
               make-patch project/project.toml -o out.exe --template runner.exe)

# An archive holding an entry named as itself, unpacked into its own folder.
file(WRITE ${WORK}/src/x/x.pbo "an entry, not the archive")
file(MAKE_DIRECTORY ${WORK}/dist)
execute_process(COMMAND ${EMULATOR} ${PBO} pack -q src/x dist WORKING_DIRECTORY ${WORK}
                TIMEOUT 120 RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pack: exit code ${code}\n${out}\n${err}")
endif()
file(COPY ${WORK}/dist/x.pbo DESTINATION ${WORK}/x)
file(READ ${WORK}/x/x.pbo archive HEX)
expect_refused("entry x.pbo would be written over the archive being read"
               unpack -q x/x.pbo .)
expect_same(x/x.pbo "${archive}")

# A folder where an archive is named.
file(MAKE_DIRECTORY ${WORK}/folder.pbo)
expect_refused("folder.pbo: is a folder, not an archive" list folder.pbo)
