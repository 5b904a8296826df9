# The install as `cmake --install` runs it after the README's "Hear it"
# build, into DESTDIR with a home of its own, so that nothing lands in the
# real home or the build folder: the module goes in stripped, with its debug
# information beside it when the build has any, and the editor keyboard's
# images are there, drawn by the install itself (they used to be missing when
# only the render tool had been built).
#   cmake -DBUILD=<build folder> -DREADELF=<readelf> -P AmInstallTest.cmake
# The scratch folder lies in the temporary folder, outside the build folder.

foreach(variable BUILD READELF)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
set(temporary "$ENV{TMPDIR}")
if(temporary STREQUAL "")
  set(temporary "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(SCRATCH "${temporary}/am-install-test-${suffix}")
file(MAKE_DIRECTORY "${SCRATCH}/root")
set(ENV{DESTDIR} "${SCRATCH}/root")
set(ENV{HOME} "/home/player")
set(home "${SCRATCH}/root/home/player")

# What the build folder holds before: the install must leave it as it is.
file(GLOB before LIST_DIRECTORIES true "${BUILD}/*" "${BUILD}/plugin/*" "${BUILD}/gui/Images/*")
file(TIMESTAMP "${BUILD}/plugin/Drumkrake.so" built_time)

# The module's own install rules (the top folder's script would write its
# manifest into the build folder).
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${BUILD}/plugin/cmake_install.cmake"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed OR errors MATCHES "Warning|WARNING")
  message(FATAL_ERROR "the install failed or warned (${failed}):\n${output}\n${errors}")
endif()

set(module "${home}/.vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so")
set(debug "${home}/.vst3/Drumkrake.vst3/Contents/x86_64-linux/.debug/Drumkrake.so.debug")
if(NOT EXISTS "${module}")
  message(FATAL_ERROR "no module at ${module}:\n${output}")
endif()
execute_process(COMMAND "${READELF}" -S --wide "${module}" OUTPUT_VARIABLE installed_sections)
execute_process(COMMAND "${READELF}" -S --wide "${BUILD}/plugin/Drumkrake.so" OUTPUT_VARIABLE built_sections)
if(installed_sections MATCHES " \\.debug_info " OR installed_sections MATCHES " \\.symtab ")
  message(FATAL_ERROR "the installed module is not stripped:\n${installed_sections}")
endif()
if(built_sections MATCHES " \\.debug_info ")
  if(NOT EXISTS "${debug}")
    message(FATAL_ERROR "the built module has debug information, and none was installed beside it")
  endif()
  execute_process(COMMAND "${READELF}" -S --wide "${debug}" OUTPUT_VARIABLE debug_sections)
  if(NOT debug_sections MATCHES " \\.debug_info " OR NOT installed_sections MATCHES " \\.gnu_debuglink ")
    message(FATAL_ERROR "the debug file holds no debug information, or the module does not link to it")
  endif()
elseif(EXISTS "${debug}")
  message(FATAL_ERROR "a build without debug information left a debug file")
endif()
file(SIZE "${module}" installed_size)
file(SIZE "${BUILD}/plugin/Drumkrake.so" built_size)
message(STATUS "module: built ${built_size} bytes, installed ${installed_size} bytes")

foreach(link .clap/Drumkrake.clap .vst/Drumkrake.so)
  file(READ_SYMLINK "${home}/${link}" target)
  if(NOT target STREQUAL "../.vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so")
    message(FATAL_ERROR "${link} points at '${target}'")
  endif()
endforeach()

set(images KeyboardBackground key_wp key_cp key_csp key_dp key_dsp key_ep key_fp key_fsp key_gp key_gsp key_ap
    key_asp key_hp)
foreach(image IN LISTS images)
  set(path "${home}/.tarvo/Drumkrake.data/GUI/Images/${image}.png")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "the keyboard image ${image}.png was not installed:\n${output}")
  endif()
  file(READ "${path}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${path} is no PNG file")
  endif()
endforeach()
file(GLOB left_over LIST_DIRECTORIES true "${home}/.tarvo/Drumkrake.data/GUI/Images.drawing"
     "${home}/.vst3/Drumkrake.vst3/Contents/x86_64-linux/*.installing"
     "${home}/.vst3/Drumkrake.vst3/Contents/x86_64-linux/.debug.installing")
if(left_over)
  message(FATAL_ERROR "the install left its staging files: ${left_over}")
endif()

# A second install over the first changes nothing and says so.
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${BUILD}/plugin/cmake_install.cmake"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed OR NOT output MATCHES "Up-to-date: [^\n]*Drumkrake.so\n")
  message(FATAL_ERROR "the second install failed or rewrote the module:\n${output}\n${errors}")
endif()

file(GLOB after LIST_DIRECTORIES true "${BUILD}/*" "${BUILD}/plugin/*" "${BUILD}/gui/Images/*")
file(TIMESTAMP "${BUILD}/plugin/Drumkrake.so" built_time_after)
if(NOT before STREQUAL after OR NOT built_time STREQUAL built_time_after)
  message(FATAL_ERROR "the install changed the build folder")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
