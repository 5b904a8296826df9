cmake_minimum_required(VERSION 3.25)
# The include check passes a clean tree and fails on an include of a library
# that the including library does not link directly (a test: does not reach
# through its links) and on a private header (*Impl.h) included from another
# library: each
# case writes a tiny project (three libraries in a chain low <- mid <- top and
# a test executable), configures it and runs the check on its map.
#   cmake -DAM_CMAKE_DIR=<cmake folder> -DWORK=<scratch folder> -P AmIncludeCheckTest.cmake
#
# case | extra include "<file>:<header>" | test links | allowlist text | expect failure | expected output
set(cases
  "clean|||||Include check: 7 includes of project libraries, none upward"
  "upward|low/low.cpp:top/top.h|||1|low/low.cpp \\(am_low\\) includes top/top.h \\(am_top\\), which it does not link"
  "sideways header|mid/mid.h:side/side.h|||1|mid/mid.h \\(am_mid\\) includes side/side.h \\(am_side\\)"
  "direct link|mid/mid.h:low/low.h||||none upward"
  "through a public link only|top/top.cpp:low/low.h|||1|top/top.cpp \\(am_top\\) includes low/low.h \\(am_low\\), which it does not link directly"
  "test unlinked|tests/test.cpp:top/top.h|am_low||1|tests/test.cpp \\(the_test\\) includes top/top.h \\(am_top\\)"
  "test linked|tests/test.cpp:top/top.h|am_top|||none upward"
  "test through links|tests/test.cpp:low/low.h|am_top|||none upward"
  "private header|mid/mid.cpp:low/lowImpl.h|||1|mid/mid.cpp \\(am_mid\\) includes low/lowImpl.h, a private header of am_low"
  "private header at home|low/low.cpp:low/lowImpl.h||||none upward"
  "private header in a test|tests/test.cpp:low/lowImpl.h||||none upward"
  "private header allowed|mid/mid.cpp:low/lowImpl.h||mid/mid.cpp low/lowImpl.h # kept for a reason||none upward"
  "allowed|low/low.cpp:top/top.h||low/low.cpp top/top.h # kept for a reason||none upward"
  "allowlist without reason|low/low.cpp:top/top.h||low/low.cpp top/top.h|1|a line needs a file, an included file and a reason"
)
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 case)
  list(GET fields 1 extra)
  list(GET fields 2 test_links)
  list(GET fields 3 allow)
  list(GET fields 4 expect_failure)
  list(GET fields 5 expected)
  string(REPLACE " " "-" folder "${case}")
  set(src ${WORK}/${folder}/src)
  file(REMOVE_RECURSE ${WORK}/${folder})
  foreach(lib low mid top side)
    file(WRITE ${src}/${lib}/${lib}.h "#pragma once\nint ${lib}();\n")
    file(WRITE ${src}/${lib}/${lib}.cpp "#include \"${lib}/${lib}.h\"\n#include <vector>\n#include \"absent/nowhere.h\"\nint ${lib}() { return 0; }\n")
  endforeach()
  file(WRITE ${src}/low/lowImpl.h "#pragma once\nint lowInside();\n")
  file(APPEND ${src}/mid/mid.cpp "#include \"low/low.h\"\n")
  file(APPEND ${src}/top/top.cpp "#include \"mid/mid.h\"\n")
  file(WRITE ${src}/tests/test.cpp "#include \"low/low.h\"\nint main() { return low(); }\n")
  if(extra)
    string(REPLACE ":" ";" parts "${extra}")
    list(GET parts 0 file)
    list(GET parts 1 header)
    file(APPEND ${src}/${file} "#include \"${header}\"\n")
  endif()
  if(NOT test_links)
    set(test_links am_low)
  endif()
  file(WRITE ${src}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(IncludeCheck CXX)
include(${AM_CMAKE_DIR}/AmLayering.cmake)
include(${AM_CMAKE_DIR}/AmIncludeMap.cmake)
foreach(lib low mid top side)
  add_library(am_\${lib} STATIC \${lib}/\${lib}.cpp)
  set_property(TARGET am_\${lib} PROPERTY AM_LIBRARY TRUE)
endforeach()
target_link_libraries(am_mid PUBLIC am_low)
target_link_libraries(am_top PRIVATE am_mid)
add_executable(the_test tests/test.cpp)
target_link_libraries(the_test PRIVATE ${test_links})
am_write_include_map(\${CMAKE_BINARY_DIR}/map.cmake)
")
  file(WRITE ${WORK}/${folder}/allow.txt "# exceptions\n${allow}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK}/${folder}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(APPEND failures "${case}: the configure failed:\n${output}")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${WORK}/${folder}/build/map.cmake -DALLOW=${WORK}/${folder}/allow.txt
                          -P ${AM_CMAKE_DIR}/AmCheckIncludes.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(expect_failure AND result EQUAL 0)
    list(APPEND failures "${case}: the check passed, expected a failure:\n${output}")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    list(APPEND failures "${case}: the check failed:\n${output}")
  elseif(NOT output MATCHES "${expected}")
    list(APPEND failures "${case}: no text matching \"${expected}\" in:\n${output}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
