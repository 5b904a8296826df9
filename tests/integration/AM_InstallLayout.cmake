# cmake -DBUILD_DIR=<build> -DMODULE=<built module> -DSCRATCH=<folder>
#       -DFACTORY_PRESETS=<presets/factory> -P AM_InstallLayout.cmake
# Installs the build with HOME pointing at a scratch folder and checks that
# the three formats' files land where hosts look for them, as copies of the
# built module, the factory presets as copies of the shipped ones in the
# factory preset folder, and nothing else.

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(ENV{HOME} "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()
set(expected .clap/Drumkrake.clap .vst/Drumkrake.so .vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so)
set(factory_folder .tarvo/Drumkrake/Presets/Drumkrake)
file(GLOB presets RELATIVE "${FACTORY_PRESETS}" "${FACTORY_PRESETS}/*.z2o")
list(LENGTH presets preset_count)
if(preset_count LESS 24)
  message(FATAL_ERROR "only ${preset_count} factory presets in ${FACTORY_PRESETS}")
endif()
set(expected_presets "")
foreach(preset IN LISTS presets)
  list(APPEND expected_presets "${factory_folder}/${preset}")
endforeach()
list(APPEND expected ${expected_presets})
file(GLOB_RECURSE found RELATIVE "${SCRATCH}" "${SCRATCH}/*")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "installed files: ${found}\nexpected: ${expected}")
endif()
foreach(preset IN LISTS presets)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${factory_folder}/${preset}"
                  "${FACTORY_PRESETS}/${preset}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${preset} is not the shipped factory preset")
  endif()
endforeach()
list(REMOVE_ITEM expected ${expected_presets})
foreach(file IN LISTS expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${file}" "${MODULE}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${file} is not the built module")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
