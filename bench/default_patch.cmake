# The whole instance with its default patch: eight sounding voices through the block routine.
am_benchmark(default_patch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/default_patch.cpp
  LIBS am_product
)
target_include_directories(bench_default_patch PRIVATE ${PROJECT_SOURCE_DIR}/tests/product)
target_compile_definitions(bench_default_patch PRIVATE AM_FACTORY_FOLDER="${PROJECT_SOURCE_DIR}/presets/factory")
