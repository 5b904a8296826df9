# Run by `cmake --install` (plugin/CMakeLists.txt) with AM_MODULE (the built
# module), AM_OBJCOPY and AM_READELF (binutils), AM_KEYBOARD_IMAGES_TOOL and
# AM_MIDI_PROGRAMS_FILE (MidiPrograms.txt) set. Installs into the home folder
# of the user who installs (HOME read now, DESTDIR in front), and writes
# nothing into the build folder:
#
# - the module once, stripped of its debug information, as the VST3 bundle's
#   file ~/.vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so, written
#   under a temporary name and renamed over the old file (a host that has the
#   old module loaded keeps its copy). A build with debug information (any
#   build type with -g) leaves it beside the module, compressed, in
#   .debug/Drumkrake.so.debug, which the module names (GNU debug link), so
#   that gdb and backtraces find it; a build without leaves no such file;
# - ~/.clap/Drumkrake.clap and ~/.vst/Drumkrake.so as relative symbolic links
#   to that file, so that an update cannot leave three versions;
# - the MIDI programs: in "MIDI Programs" among the user presets, one link
#   per line of MidiPrograms.txt, named "NN <preset>.z2o" with NN the program
#   number from 00, to the factory preset of that name. Links of an earlier
#   install into the factory folder go first; the user's own files stay, and
#   a file of the user's under a link's name is kept;
# - the editor's fonts (AM_FONT_FILES, the system's font files): one link
#   each in "Fonts" of the instrument's data folder, named as the file; a
#   file of the user's under that name is kept, and a font file missing from
#   the system only warns (the editor then takes another font);
# - the editor's GUI resource folder (AM_GUI_FILES, product/gui): the main
#   script, the skin and the default-skin choice file in
#   ~/.tarvo/Drumkrake.data/GUI, beside the helper program. Scripts are
#   written under a temporary name and renamed over the old ones; the choice
#   file is the user's once it exists (the editor's "make default" writes it)
#   and is only put there when missing;
# - the preset library's tag files (AM_TAG_FILES, presets/data): the tag
#   description, the NKS mapping and the predefined searches in
#   ~/.tarvo/Drumkrake/Support, each written under a temporary name and
#   renamed over the old one (the preset database builds its tags database
#   beside them);
# - the editor's images (the on-screen keyboard's), drawn now by
#   AM_KEYBOARD_IMAGES_TOOL into a folder beside "Images" of the GUI folder,
#   then each renamed over the old one; the images the build drew
#   (AM_GUI_IMAGES_DIR) stand in when the tool is not there.

if("$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set: nowhere to install the plug-in")
endif()
set(home "$ENV{DESTDIR}$ENV{HOME}")

# Replaces whatever is at `path` (a file, a link, a broken link) by a link to `target`.
function(am_install_link target path)
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  if(IS_SYMLINK "${path}")
    file(READ_SYMLINK "${path}" current)
    if(current STREQUAL target)
      message(STATUS "Up-to-date: ${path}")
      return()
    endif()
  endif()
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
  endif()
  message(STATUS "Installing: ${path} -> ${target}")
  file(CREATE_LINK "${target}" "${path}" SYMBOLIC RESULT failed)
  if(failed)
    message(FATAL_ERROR "could not link ${path} to ${target}: ${failed}")
  endif()
endfunction()

set(module_path ".vst3/Drumkrake.vst3/Contents/x86_64-linux/Drumkrake.so")
set(module_file "${home}/${module_path}")
get_filename_component(module_folder "${module_file}" DIRECTORY)
file(MAKE_DIRECTORY "${module_folder}")

# Runs a binutils command; a failure ends the install with its message.
function(am_install_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE message)
  if(failed)
    message(FATAL_ERROR "${ARGV0} failed (${failed}): ${message}")
  endif()
endfunction()

# The stripped module and, for a build with debug information, the debug
# file it links to, both staged beside their places first.
execute_process(COMMAND "${AM_READELF}" -S --wide "${AM_MODULE}" OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${AM_READELF} cannot read ${AM_MODULE}")
endif()
string(FIND "${sections}" " .debug_info " debug_at)
set(staged "${module_file}.installing")
set(debug_name "Drumkrake.so.debug")
set(debug_stage "${module_folder}/.debug.installing")
if(debug_at GREATER -1)
  file(REMOVE_RECURSE "${debug_stage}")
  file(MAKE_DIRECTORY "${debug_stage}")
  am_install_run("${AM_OBJCOPY}" --only-keep-debug --compress-debug-sections=zlib "${AM_MODULE}"
                 "${debug_stage}/${debug_name}")
  am_install_run("${AM_OBJCOPY}" --strip-debug --strip-unneeded "--add-gnu-debuglink=${debug_stage}/${debug_name}"
                 "${AM_MODULE}" "${staged}")
else()
  am_install_run("${AM_OBJCOPY}" --strip-unneeded "${AM_MODULE}" "${staged}")
endif()
file(SHA256 "${staged}" staged_hash)
set(installed_hash "")
if(EXISTS "${module_file}" AND NOT IS_SYMLINK "${module_file}")
  file(SHA256 "${module_file}" installed_hash)
endif()
if(installed_hash STREQUAL staged_hash)
  message(STATUS "Up-to-date: ${module_file}")
  file(REMOVE "${staged}")
else()
  message(STATUS "Installing: ${module_file} (stripped)")
  file(RENAME "${staged}" "${module_file}")
endif()
if(debug_at GREATER -1)
  file(MAKE_DIRECTORY "${module_folder}/.debug")
  message(STATUS "Installing: ${module_folder}/.debug/${debug_name}")
  file(RENAME "${debug_stage}/${debug_name}" "${module_folder}/.debug/${debug_name}")
  file(REMOVE_RECURSE "${debug_stage}")
elseif(EXISTS "${module_folder}/.debug/${debug_name}")
  # The debug information of an earlier module describes another file.
  file(REMOVE "${module_folder}/.debug/${debug_name}")
endif()
am_install_link("../${module_path}" "${home}/.clap/Drumkrake.clap")
am_install_link("../${module_path}" "${home}/.vst/Drumkrake.so")

set(programs_folder "${home}/.tarvo/Drumkrake/UserPresets/Drumkrake/MIDI Programs")
set(factory_from_programs "../../../Presets/Drumkrake")
file(MAKE_DIRECTORY "${programs_folder}")
file(GLOB entries LIST_DIRECTORIES true "${programs_folder}/*")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    file(READ_SYMLINK "${entry}" target)
    string(FIND "${target}" "${factory_from_programs}/" at)
    if(at EQUAL 0)
      file(REMOVE "${entry}")
    endif()
  endif()
endforeach()
file(STRINGS "${AM_MIDI_PROGRAMS_FILE}" presets)
set(number 0)
foreach(preset IN LISTS presets)
  if(number LESS 10)
    set(prefix "0${number}")
  else()
    set(prefix "${number}")
  endif()
  set(link "${programs_folder}/${prefix} ${preset}.z2o")
  if(EXISTS "${link}" AND NOT IS_SYMLINK "${link}")
    message(STATUS "Keeping the user's ${link}")
  else()
    am_install_link("${factory_from_programs}/${preset}.z2o" "${link}")
  endif()
  math(EXPR number "${number} + 1")
endforeach()

set(fonts_folder "${home}/.tarvo/Drumkrake/Data/Fonts")
foreach(font IN LISTS AM_FONT_FILES)
  get_filename_component(font_name "${font}" NAME)
  set(link "${fonts_folder}/${font_name}")
  if(NOT EXISTS "${font}")
    message(WARNING "${font} is missing (scripts/install-deps installs its package); not linked")
  elseif(EXISTS "${link}" AND NOT IS_SYMLINK "${link}")
    message(STATUS "Keeping the user's ${link}")
  else()
    am_install_link("${font}" "${link}")
  endif()
endforeach()

# The instrument's data and support folders: the editor warns that the
# installation went wrong when either is missing.
file(MAKE_DIRECTORY "${home}/.tarvo/Drumkrake/Data" "${home}/.tarvo/Drumkrake/Support")

foreach(tag_file IN LISTS AM_TAG_FILES)
  get_filename_component(tag_name "${tag_file}" NAME)
  set(target "${home}/.tarvo/Drumkrake/Support/${tag_name}")
  message(STATUS "Installing: ${target}")
  file(COPY_FILE "${tag_file}" "${target}.installing")
  file(RENAME "${target}.installing" "${target}")
endforeach()

set(gui_folder "${home}/.tarvo/Drumkrake.data/GUI")
file(MAKE_DIRECTORY "${gui_folder}")
foreach(gui_file IN LISTS AM_GUI_FILES)
  get_filename_component(gui_name "${gui_file}" NAME)
  set(target "${gui_folder}/${gui_name}")
  if(gui_name MATCHES "default\\.txt$" AND EXISTS "${target}")
    message(STATUS "Keeping the user's ${target}")
  else()
    message(STATUS "Installing: ${target}")
    file(COPY_FILE "${gui_file}" "${target}.installing")
    file(RENAME "${target}.installing" "${target}")
  endif()
endforeach()

# The on-screen keyboard's images, drawn now (see the top).
set(images_folder "${gui_folder}/Images")
set(drawn_folder "${gui_folder}/Images.drawing")
file(REMOVE_RECURSE "${drawn_folder}")
set(drawn FALSE)
if(EXISTS "${AM_KEYBOARD_IMAGES_TOOL}")
  am_install_run("${AM_KEYBOARD_IMAGES_TOOL}" "${drawn_folder}")
  file(GLOB gui_images "${drawn_folder}/*.png")
  set(drawn TRUE)
else()
  file(GLOB gui_images "${AM_GUI_IMAGES_DIR}/*.png")
endif()
if(NOT gui_images)
  message(FATAL_ERROR "No keyboard images: ${AM_KEYBOARD_IMAGES_TOOL} is missing; build the project before installing")
endif()
file(MAKE_DIRECTORY "${images_folder}")
foreach(image IN LISTS gui_images)
  get_filename_component(image_name "${image}" NAME)
  set(target "${images_folder}/${image_name}")
  message(STATUS "Installing: ${target}")
  if(drawn)
    file(RENAME "${image}" "${target}")
  else()
    file(COPY_FILE "${image}" "${target}.installing")
    file(RENAME "${target}.installing" "${target}")
  endif()
endforeach()
file(REMOVE_RECURSE "${drawn_folder}")
