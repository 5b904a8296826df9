# Run by `cmake --install` with AM_DIALOG_PROGRAM (the built helper) set:
# copies it to ~/.tarvo/Drumkrake.data/dialog under a temporary name and
# renames it over the old file, mode 0755 (the editor refuses a helper that
# group or others may write).
if("$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set: nowhere to install the dialog helper")
endif()
if(NOT EXISTS "${AM_DIALOG_PROGRAM}")
  message(WARNING "The helper program \"dialog\" is not built (cmake --build BUILD --target drumkrake-dialog): "
                  "the editor's menus and dialogs need it")
  return()
endif()
set(folder "$ENV{DESTDIR}$ENV{HOME}/.tarvo/Drumkrake.data")
file(MAKE_DIRECTORY "${folder}")
set(target "${folder}/dialog")
set(staging "${folder}/.dialog.installing")
file(REMOVE "${staging}")
file(COPY_FILE "${AM_DIALOG_PROGRAM}" "${staging}")
file(CHMOD "${staging}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
     WORLD_EXECUTE)
file(RENAME "${staging}" "${target}")
message(STATUS "Installing: ${target}")
