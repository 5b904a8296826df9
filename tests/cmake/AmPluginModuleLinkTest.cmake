# The plug-in module links in every configuration the project builds, and a
# missing dependency still fails the link where the linker can tell: each case
# configures and builds the tiny project in pluginmodule/.
#   cmake -DAM_CMAKE_DIR=<cmake folder> -DWORK=<scratch folder> -DCLANG=<clang++ or empty> -P AmPluginModuleLinkTest.cmake
cmake_minimum_required(VERSION 3.25)
# Fields: name | C++ compiler ("default": the system's) | cache setting | 1 when the build must fail.
set(cases
  "plain|default|-DMISSING=OFF|0"
  "plain-missing|default|-DMISSING=ON|1")
if(CLANG)
  list(APPEND cases
    "clang-fuzz|${CLANG}|-DAM_FUZZ=ON|0"
    "clang-address|${CLANG}|-DAM_SANITIZE=address|0"
    "clang-thread|${CLANG}|-DAM_SANITIZE=thread|0")
endif()
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 case)
  list(GET fields 1 compiler)
  list(GET fields 2 setting)
  list(GET fields 3 expect_failure)
  set(compiler_setting "")
  if(NOT compiler STREQUAL "default")
    set(compiler_setting -DCMAKE_CXX_COMPILER=${compiler})
  endif()
  file(REMOVE_RECURSE ${WORK}/${case})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/pluginmodule -B ${WORK}/${case}
            -DAM_CMAKE_DIR=${AM_CMAKE_DIR} ${compiler_setting} ${setting}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(APPEND failures "${case}: the configure failed:\n${output}")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${case}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_failure AND result EQUAL 0)
    list(APPEND failures "${case}: the module linked, expected an undefined reference")
  elseif(expect_failure AND NOT output MATCHES "undefined reference to .*missingDependency")
    list(APPEND failures "${case}: the build failed, but not on the missing dependency:\n${output}")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    list(APPEND failures "${case}: the module did not link:\n${output}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
