# Every factory preset playing the render tool's basic pattern, and an idle instance (no note for 10 s).
am_benchmark(factory_presets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/factory_presets.cpp
  LIBS am_product
)
target_include_directories(bench_factory_presets PRIVATE ${PROJECT_SOURCE_DIR}/tests/product)
target_compile_definitions(bench_factory_presets PRIVATE AM_FACTORY_FOLDER="${PROJECT_SOURCE_DIR}/presets/factory")
