# The layering check fails the configure on every kind of wrong link and
# passes a clean tree: each case configures the tiny project in layering/.
#   cmake -DAM_CMAKE_DIR=<cmake folder> -DWORK=<scratch folder> -P AmLayeringCheckTest.cmake
set(cases
  "clean|0|Layering: 4 libraries, no upward link, no cycle"
  "upward|1|am_low \\(layer 0 'bottom'\\) links am_high \\(layer 1 'top'\\)"
  "sideways|1|am_low \\(layer 0 'bottom'\\) links am_low_too \\(layer 0 'bottom'\\)"
  "interface|1|am_headers \\(layer 0 'bottom'\\) links am_high \\(layer 1 'top'\\)"
  "unlayered|1|am_stray is a library without a layer"
  "cycle|1|the libraries link in a cycle: helper_a -> helper_b -> helper_a"
)
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 case)
  list(GET fields 1 expect_failure)
  list(GET fields 2 expected)
  file(REMOVE_RECURSE ${WORK}/${case})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/layering -B ${WORK}/${case}
            -DAM_CMAKE_DIR=${AM_CMAKE_DIR} -DCASE=${case}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_failure AND result EQUAL 0)
    list(APPEND failures "${case}: the configure passed, expected a failure")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    list(APPEND failures "${case}: the configure failed:\n${output}")
  elseif(NOT output MATCHES "${expected}")
    list(APPEND failures "${case}: no line matching \"${expected}\" in:\n${output}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
