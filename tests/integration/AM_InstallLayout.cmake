# cmake -DBUILD_DIR=<build> -DMODULE=<built module> -DSCRATCH=<folder> -P AM_InstallLayout.cmake
# Installs the build with HOME pointing at a scratch folder and checks that
# the three formats' files land where hosts look for them, as copies of the
# built module, and nowhere else.

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(ENV{HOME} "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()
set(expected .clap/Drumkrake.clap .vst/Drumkrake.so .vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so)
file(GLOB_RECURSE found RELATIVE "${SCRATCH}" "${SCRATCH}/*")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "installed files: ${found}\nexpected: ${expected}")
endif()
foreach(file IN LISTS expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${file}" "${MODULE}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${file} is not the built module")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
