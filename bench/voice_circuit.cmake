# The voice circuit rendering 8 sounding voices (test tone, constant VCA, two linked mixers).
am_benchmark(voice_circuit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_circuit.cpp
          ${PROJECT_SOURCE_DIR}/tests/AudioModulesFrame/AM_EngineTestKit.cpp
  LIBS am_frame
)
target_include_directories(bench_voice_circuit PRIVATE ${PROJECT_SOURCE_DIR}/tests/AudioModulesFrame)
