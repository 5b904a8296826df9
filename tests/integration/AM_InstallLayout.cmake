# cmake -DBUILD_DIR=<build> -DMODULE=<built module> -DSCRATCH=<folder>
#       -DFACTORY_PRESETS=<presets/factory> -DMIDI_PROGRAMS=<plugin/MidiPrograms.txt> -P AM_InstallLayout.cmake
# Installs the build with HOME pointing at a scratch folder and checks that
# the three formats' files land where hosts look for them: the VST3 bundle's
# file the built module stripped (with its debug information in .debug/
# beside it when the build has any), the CLAP file and the VST2 module links
# to it; the factory presets as copies of the shipped ones in the factory
# preset folder; the "MIDI Programs" folder's numbered links to them in the
# order of MidiPrograms.txt; the editor's fonts as links to the system's
# font files; the preset library's tag files as copies of the shipped ones
# in the support folder; and nothing else. A second install over a home
# with the old layout (three copies) and a file of the user's leaves one
# module file, replaces the stale links and keeps the user's file.

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(ENV{HOME} "${SCRATCH}")
function(install_build)
  execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -DSCRATCH=${SCRATCH}-install
                          -P ${CMAKE_CURRENT_LIST_DIR}/../support/AmInstallBuild.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
  endif()
endfunction()

set(module_file .vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so)
set(factory_folder .tarvo/Drumkrake/Presets/Drumkrake)
set(programs_folder ".tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs")
file(GLOB presets RELATIVE "${FACTORY_PRESETS}" "${FACTORY_PRESETS}/*.z2o")
list(LENGTH presets preset_count)
if(preset_count LESS 24)
  message(FATAL_ERROR "only ${preset_count} factory presets in ${FACTORY_PRESETS}")
endif()
file(STRINGS "${MIDI_PROGRAMS}" programs)
set(expected ${module_file} .clap/Drumkrake.clap .vst/Drumkrake.so)
foreach(preset IN LISTS presets)
  list(APPEND expected "${factory_folder}/${preset}")
endforeach()
set(program_links "")
set(number 0)
foreach(program IN LISTS programs)
  set(prefix "${number}")
  if(number LESS 10)
    set(prefix "0${number}")
  endif()
  list(APPEND program_links "${programs_folder}/${prefix} ${program}.z2o")
  math(EXPR number "${number} + 1")
endforeach()
list(APPEND expected ${program_links})
# The editor's fonts: links to the system's font files, the default font
# and its fallback among them.
set(fonts_folder .tarvo/Drumkrake/Data/Fonts)
foreach(font NotoSans-Regular.ttf NotoSans-Bold.ttf DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf)
  list(APPEND expected "${fonts_folder}/${font}")
endforeach()

# The preset library's tag files in the support folder.
foreach(tag_file Drumkrake_TagList.tags Drumkrake_TagList.nksmap Drumkrake_TagList_PredefinedSearches.json)
  list(APPEND expected .tarvo/Drumkrake/Support/${tag_file})
endforeach()

# The editor's helper program "dialog" in the instrument's user root folder.
list(APPEND expected .tarvo/Drumkrake.data/dialog)
# The editor's scripts in its GUI resource folder beside it.
foreach(script Drumkrake.txt DrumkrakeSkin.txt Drumkrakedefault.txt PreferencesMenu.txt)
  list(APPEND expected .tarvo/Drumkrake.data/GUI/${script})
endforeach()
# The keyboard's images the build drew, beside the skin.
foreach(image KeyboardBackground key_wp key_cp key_csp key_dp key_dsp key_ep key_fp key_fsp key_gp key_gsp key_ap
        key_asp key_hp)
  list(APPEND expected .tarvo/Drumkrake.data/GUI/Images/${image}.png)
endforeach()

set(debug_file .vst3/Drumkrake.vst3/Contents/x86_64-linux/.debug/Drumkrake.so.debug)
function(check_layout extra)
  set(want ${expected} ${extra})
  if(EXISTS "${SCRATCH}/${debug_file}")
    list(APPEND want ${debug_file})
  endif()
  file(GLOB_RECURSE found RELATIVE "${SCRATCH}" "${SCRATCH}/*")
  list(SORT found)
  list(SORT want)
  if(NOT found STREQUAL want)
    message(FATAL_ERROR "installed files: ${found}\nexpected: ${want}")
  endif()
  foreach(preset IN LISTS presets)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${factory_folder}/${preset}"
                    "${FACTORY_PRESETS}/${preset}" RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      message(FATAL_ERROR "${preset} is not the shipped factory preset")
    endif()
  endforeach()
  if(IS_SYMLINK "${SCRATCH}/${module_file}")
    message(FATAL_ERROR "${module_file} is a link, not the module")
  endif()
  foreach(tag_file Drumkrake_TagList.tags Drumkrake_TagList.nksmap Drumkrake_TagList_PredefinedSearches.json)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/.tarvo/Drumkrake/Support/${tag_file}"
                    "${FACTORY_PRESETS}/../data/${tag_file}" RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      message(FATAL_ERROR "${tag_file} is not the shipped tag file")
    endif()
  endforeach()
  # Stripped (tests/tools/AmInstallTest.cmake checks the sections): an ELF
  # file no larger than the built module.
  file(READ "${SCRATCH}/${module_file}" magic LIMIT 4 HEX)
  file(SIZE "${SCRATCH}/${module_file}" installed_size)
  file(SIZE "${MODULE}" built_size)
  if(NOT magic STREQUAL "7f454c46" OR installed_size GREATER built_size)
    message(FATAL_ERROR "${module_file} is not the built module, stripped")
  endif()
  foreach(link .clap/Drumkrake.clap .vst/Drumkrake.so)
    file(READ_SYMLINK "${SCRATCH}/${link}" target)
    if(NOT target STREQUAL "../${module_file}")
      message(FATAL_ERROR "${link} links to '${target}', not to the VST3 bundle's file")
    endif()
  endforeach()
  foreach(font NotoSans-Regular.ttf DejaVuSans.ttf)
    if(NOT IS_SYMLINK "${SCRATCH}/${fonts_folder}/${font}")
      message(FATAL_ERROR "${fonts_folder}/${font} is not a link")
    endif()
    file(READ_SYMLINK "${SCRATCH}/${fonts_folder}/${font}" target)
    string(FIND "${target}" "/usr/share/fonts/truetype/" at)
    if(NOT at EQUAL 0 OR NOT EXISTS "${target}")
      message(FATAL_ERROR "${fonts_folder}/${font} links to '${target}', not to the system's font")
    endif()
  endforeach()
  list(LENGTH programs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET program_links ${i} link)
    list(GET programs ${i} program)
    file(READ_SYMLINK "${SCRATCH}/${link}" target)
    if(NOT target STREQUAL "../../../Presets/Drumkrake/${program}.z2o")
      message(FATAL_ERROR "${link} links to '${target}'")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${link}"
                    "${FACTORY_PRESETS}/${program}.z2o" RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      message(FATAL_ERROR "${link} does not reach the factory preset ${program}")
    endif()
  endforeach()
endfunction()

install_build()
check_layout("")

# Over the old layout (copies where the links go), a stale link of an earlier
# install into the factory folder and a file of the user's, under a link's
# name and under a name of its own.
foreach(copy .clap/Drumkrake.clap .vst/Drumkrake.so)
  file(REMOVE "${SCRATCH}/${copy}")
  file(COPY_FILE "${MODULE}" "${SCRATCH}/${copy}")
endforeach()
file(CREATE_LINK "../../../Presets/Drumkrake/Gone.z2o" "${SCRATCH}/${programs_folder}/99 Gone.z2o" SYMBOLIC)
list(GET program_links 3 taken)
file(REMOVE "${SCRATCH}/${taken}")
file(WRITE "${SCRATCH}/${taken}" "the user's own\n")
file(WRITE "${SCRATCH}/${programs_folder}/My Kick.z2o" "the user's own\n")
install_build()
list(REMOVE_ITEM expected "${taken}")
file(READ "${SCRATCH}/${taken}" kept)
if(NOT kept STREQUAL "the user's own\n")
  message(FATAL_ERROR "the install replaced the user's ${taken}")
endif()
list(REMOVE_ITEM program_links "${taken}")
list(REMOVE_AT programs 3)
check_layout("${taken};${programs_folder}/My Kick.z2o")
file(REMOVE_RECURSE "${SCRATCH}")
