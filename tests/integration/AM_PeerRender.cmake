# cmake -DTOOL_DIR=<ardour-host> -DFORMAT=vst3|vst2 -DPLUGIN=<path> -P AM_PeerRender.cmake
# The "peer" test: renders the built module in a real host (Ardour, through
# the shared ardour-host tool) offline and passes when the output is audible
# and free of NaN/Inf. Under CI=true the tool must be there and work; outside
# CI a missing tool (or one whose setup has not run) makes the test a skip.

foreach(var TOOL_DIR FORMAT PLUGIN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AM_PeerRender: ${var} not given")
  endif()
endforeach()

set(in_ci FALSE)
if("$ENV{CI}" STREQUAL "true")
  set(in_ci TRUE)
endif()

if(NOT EXISTS "${TOOL_DIR}/render")
  if(in_ci)
    message(FATAL_ERROR "peer: no ardour-host tool at ${TOOL_DIR} (CI needs it)")
  endif()
  message("AM_PEER_SKIPPED: no ardour-host tool at ${TOOL_DIR}")
  return()
endif()
if(NOT EXISTS "${PLUGIN}")
  message(FATAL_ERROR "peer: the module ${PLUGIN} was not built")
endif()

# Ardour processes running at once disturb each other (the dummy backend's
# ports clash; renders come out silent or hang), also across build trees on
# one machine: a lock file in the temporary folder lets one run at a time.
set(lock_dir "$ENV{TMPDIR}")
if(lock_dir STREQUAL "")
  set(lock_dir /tmp)
endif()
file(LOCK "${lock_dir}/am-ardour-host.lock" GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "peer: no turn at Ardour within 900 s (${locked})")
endif()

# The tool saves its session right after adding the instrument's track, and
# Ardour connects a new track to the master bus a moment later, so now and
# then the saved session has the instrument unconnected and renders silence
# whatever the plug-in does. Such a render is recognised in the kept session
# (no connection from the instrument's outputs to the master bus) and run
# again; any other failure, or a silent render of a connected instrument,
# fails the test.
set(attempts 3)
foreach(attempt RANGE 1 ${attempts})
  execute_process(
    COMMAND "${TOOL_DIR}/render" --format ${FORMAT} --plugin "${PLUGIN}" --seconds 6 --verbose --keep
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  set(scratch "")
  if("${out}${err}" MATCHES "scratch folder kept: ([^\n]+)")
    set(scratch "${CMAKE_MATCH_1}")
  endif()
  set(unconnected FALSE)
  if(NOT rc EQUAL 0 AND NOT scratch STREQUAL "" AND EXISTS "${scratch}/session/render.ardour")
    file(READ "${scratch}/session/render.ardour" session)
    if(NOT session MATCHES "name=\"Instrument/audio_out 1\">[ \t\r\n]*<Connection other=\"Master/audio_in")
      set(unconnected TRUE)
    endif()
  endif()
  if(NOT scratch STREQUAL "" AND scratch MATCHES "^/tmp/ardour-host\\.|^$ENV{TMPDIR}/ardour-host\\.")
    file(REMOVE_RECURSE "${scratch}")
  endif()
  # Exit 2: bad command line or the tool's packages missing (setup not run).
  if(rc EQUAL 2 AND NOT in_ci)
    message("AM_PEER_SKIPPED: ardour-host cannot run here (run its setup)")
    return()
  endif()
  if(rc EQUAL 0)
    return()
  endif()
  if(NOT unconnected)
    message(FATAL_ERROR "peer: ardour-host render --format ${FORMAT} failed (exit ${rc})")
  endif()
  message("peer: attempt ${attempt}: the host's session left the instrument unconnected; rendering again")
endforeach()
message(FATAL_ERROR "peer: ardour-host left the instrument unconnected in ${attempts} sessions in a row")
