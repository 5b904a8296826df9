# cmake -DTOOL=<am_factory_presets> -DSCRATCH=<folder> -P AM_FactoryToolCommandLine.cmake
# The factory tool's command line, run in an empty folder: each case's exit
# status and a text its output must hold. "--help" prints the help and is not
# taken for an output folder; an option the tool does not know is named; a
# comparison names the recipe or the file it cannot find.

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
# arguments (";"-separated in the list entry, "|" between them) : status : text
set(cases
  "--help:0:--stats columns"
  "-h:0:Exit status: 0 done"
  "--bogus:2:unknown option --bogus"
  ":2:usage: am_factory_presets"
  "--help|extra:2:usage: am_factory_presets"
  "--render:2:usage: am_factory_presets"
  "--render|no-such-folder:1:no-such-folder is not a folder"
  "no-such-folder:1:no-such-folder is not a folder"
  "--stats|No Such Preset:1:no recipe is named"
  "--compare|old.z2o:2:usage: am_factory_presets"
  "--compare|old.z2o|No Such Preset:1:no recipe is named"
  "--compare|no-such-file.z2o|Hi-Hat Open:1:no-such-file.z2o cannot be read")
foreach(entry IN LISTS cases)
  string(REGEX MATCH "^([^:]*):([0-9]+):(.*)$" parsed "${entry}")
  set(arguments "${CMAKE_MATCH_1}")
  set(status "${CMAKE_MATCH_2}")
  set(text "${CMAKE_MATCH_3}")
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(COMMAND "${TOOL}" ${arguments} WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL status)
    message(FATAL_ERROR "am_factory_presets ${arguments}: exit ${rc}, expected ${status}\n${out}${err}")
  endif()
  string(FIND "${out}${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "am_factory_presets ${arguments}: no \"${text}\" in\n${out}${err}")
  endif()
endforeach()
file(GLOB left RELATIVE "${SCRATCH}" "${SCRATCH}/*")
if(left)
  message(FATAL_ERROR "the command lines left files behind: ${left}")
endif()
