# cmake -DBUILD_DIR=<build folder> -DSCRATCH=<folder> [-DCOMPONENT=<name>] -P AmInstallBuild.cmake
# Installs the build as `cmake --install BUILD_DIR [--component NAME]` does
# (HOME and DESTDIR from the environment), but leaves the build folder as it
# is: the top install script, which writes its install manifest into the
# build folder, runs from a copy in SCRATCH that writes the manifest there.
# Install tests that run at the same time thus never write the same file.
cmake_minimum_required(VERSION 3.25)
foreach(variable BUILD_DIR SCRATCH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "AmInstallBuild: ${variable} not given")
  endif()
endforeach()
file(READ "${BUILD_DIR}/cmake_install.cmake" script)
set(manifest_line "file(WRITE \"${BUILD_DIR}/\${CMAKE_INSTALL_MANIFEST}\"")
string(FIND "${script}" "${manifest_line}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "AmInstallBuild: ${BUILD_DIR}/cmake_install.cmake writes its manifest elsewhere: the copy would not keep the build folder as it is")
endif()
string(REPLACE "${manifest_line}" "file(WRITE \"${SCRATCH}/\${CMAKE_INSTALL_MANIFEST}\"" script "${script}")
file(MAKE_DIRECTORY "${SCRATCH}")
string(RANDOM LENGTH 8 suffix)
set(copy "${SCRATCH}/cmake_install-${suffix}.cmake")
file(WRITE "${copy}" "${script}")
if(DEFINED COMPONENT)
  set(CMAKE_INSTALL_COMPONENT "${COMPONENT}")
endif()
include("${copy}")
file(REMOVE "${copy}")
