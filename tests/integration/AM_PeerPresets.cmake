# cmake -DTOOL_DIR=<ardour-host> -DBUILD_DIR=<build> -DVST3=<bundle> -DVST2=<module> -DSCRATCH=<folder>
#       -DSOURCE_DIR=<tests/integration> -P AM_PeerPresets.cmake
# The "peer" test of presets: the module installed into a scratch home
# (cmake --install), rendered in Ardour through the shared ardour-host tool
# with that home's data folder, without a preset and with three factory
# presets of different kinds, as VST3 and as VST2. Each render must sound as
# its own preset (spectral centroid in the order of the presets' brightness,
# the hi-hat's energy mostly above 5 kHz), both formats alike, and the first
# attack where Ardour's own synth has it. Skips like AM_PeerRender.cmake.
#
# Where the first attack is: the tool's MIDI Generator runs free from the
# engine's first cycle, its Amen loop 2 s long (120 BPM, 48 kHz), and
# Ardour 7.3's export plays a pre-roll of 102144 frames (99 cycles of 1024,
# then 752 and 16) before its first frame, with the transport stopped until
# 768 frames before it. The loop's hit at 96000 sounds in the pre-roll; the
# next, at 108000, is the export's first note-on, at frame 5856. Ardour's own
# synth (ACE Reasonable Synth, through the same session) has its first attack
# there (window 5888 of the measure below) and opens the export on the
# pre-roll hit's tail (peak 0.12 in its first 256 frames); both formats must
# do as it does.
set(expected_attack 5856)

foreach(var TOOL_DIR BUILD_DIR VST3 VST2 SCRATCH SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AM_PeerPresets: ${var} not given")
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
find_program(PYTHON3 python3)
if(NOT PYTHON3)
  message(FATAL_ERROR "peer: python3 not found (the ardour-host tool needs it too)")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home")
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${SCRATCH}/home ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR}
                        -DSCRATCH=${SCRATCH}/install -P ${CMAKE_CURRENT_LIST_DIR}/../support/AmInstallBuild.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "peer: cmake --install into ${SCRATCH}/home failed: ${err}")
endif()

set(lock_dir "$ENV{TMPDIR}")
if(lock_dir STREQUAL "")
  set(lock_dir /tmp)
endif()
file(LOCK "${lock_dir}/am-ardour-host.lock" GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "peer: no turn at Ardour within 900 s (${locked})")
endif()

# From darkest to brightest.
set(cases none "Cowbell Classic" "Snare 808 Snappy" "Hi-Hat Closed")
set(wavs "")
foreach(format vst3 vst2)
  set(plugin "${VST3}")
  if(format STREQUAL "vst2")
    set(plugin "${VST2}")
  endif()
  set(n 0)
  foreach(preset IN LISTS cases)
    set(args "")
    if(NOT preset STREQUAL "none")
      set(args --preset "${preset}")
    endif()
    set(out "${SCRATCH}/${format}-${n}.wav")
    set(done FALSE)
    foreach(attempt RANGE 1 3)
      execute_process(
        COMMAND "${TOOL_DIR}/render" --format ${format} --plugin "${plugin}" --home-link "${SCRATCH}/home/.tarvo"
                ${args} --seconds 6 --out "${out}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE error)
      if(rc EQUAL 2 AND NOT in_ci)
        message("AM_PEER_SKIPPED: ardour-host cannot run here (run its setup)")
        return()
      endif()
      if(rc EQUAL 0)
        set(done TRUE)
        break()
      endif()
      # A silent render now and then: Ardour saved the session before it
      # connected the new track (see AM_PeerRender.cmake).
      message("peer: ${format} \"${preset}\" attempt ${attempt} failed: ${output}${error}")
    endforeach()
    if(NOT done)
      message(FATAL_ERROR "peer: ${format} \"${preset}\" did not render")
    endif()
    list(APPEND wavs "${format}-${n}=${out}")
    math(EXPR n "${n} + 1")
  endforeach()
endforeach()

execute_process(COMMAND ${PYTHON3} "${SOURCE_DIR}/AM_PeerSpectra.py" ${wavs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE measured ERROR_VARIABLE error)
message("${measured}${error}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "peer: the spectra could not be measured")
endif()
string(REPLACE "\n" ";" lines "${measured}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([a-z0-9]+)-([0-9]) centroid=([0-9]+) high=([0-9.]+) attack=(-?[0-9]+) lead=([0-9.]+)")
    set(centroid_${CMAKE_MATCH_1}_${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    set(high_${CMAKE_MATCH_1}_${CMAKE_MATCH_2} ${CMAKE_MATCH_4})
    set(attack_${CMAKE_MATCH_1}_${CMAKE_MATCH_2} ${CMAKE_MATCH_5})
    set(lead_${CMAKE_MATCH_1}_${CMAKE_MATCH_2} ${CMAKE_MATCH_6})
  endif()
endforeach()

set(failures "")
foreach(format vst3 vst2)
  foreach(n 0 1 2 3)
    if(NOT DEFINED centroid_${format}_${n})
      message(FATAL_ERROR "peer: no measure of ${format} case ${n}")
    endif()
  endforeach()
  # Each preset brighter than the one before by a tenth at least: a preset
  # that did not load sounds as another case does.
  foreach(n 1 2 3)
    math(EXPR before "${n} - 1")
    math(EXPR least "${centroid_${format}_${before}} * 11 / 10")
    if(centroid_${format}_${n} LESS least)
      list(GET cases ${n} name)
      list(APPEND failures "${format} \"${name}\" sounds like the case before it (${centroid_${format}_${n}} Hz)")
    endif()
  endforeach()
  if(high_${format}_3 LESS 0.5)
    list(APPEND failures "${format}: the hi-hat has ${high_${format}_3} of its energy above 5 kHz")
  endif()
  # Within the measure's window of 256 frames.
  foreach(n 0 1 2 3)
    math(EXPR off "${attack_${format}_${n}} - ${expected_attack}")
    if(off GREATER 256 OR off LESS -256 OR attack_${format}_${n} LESS 0)
      list(APPEND failures "${format} case ${n}: the first attack is at ${attack_${format}_${n}}, not ${expected_attack}")
    endif()
  endforeach()
  # The default sound's tail from the pre-roll (a start of the transport
  # that reset the instance silenced it).
  if(lead_${format}_0 LESS 0.02)
    list(APPEND failures "${format}: the first 256 frames are silent (peak ${lead_${format}_0})")
  endif()
endforeach()
foreach(n 0 1 2 3)
  math(EXPR ratio "${centroid_vst3_${n}} * 100 / ${centroid_vst2_${n}}")
  if(ratio LESS 95 OR ratio GREATER 105)
    list(APPEND failures "case ${n}: VST3 and VST2 differ (${centroid_vst3_${n}} and ${centroid_vst2_${n}} Hz)")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "peer presets:\n  ${text}")
endif()
