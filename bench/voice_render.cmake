# Eight sounding voices through the voice render routine and the master delay.
am_benchmark(voice_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_render.cpp
          ${PROJECT_SOURCE_DIR}/tests/AudioModulesFrame/AM_EngineTestKit.cpp
  LIBS am_product
)
target_include_directories(bench_voice_render PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/AudioModulesFrame
                                                      ${PROJECT_SOURCE_DIR}/tests/product)
