# Folder, mark and tag lists over a preset database of 100,000 generated rows.
am_benchmark(preset_queries
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_queries.cpp
  LIBS am_presets
)
target_compile_definitions(bench_preset_queries PRIVATE AM_PRESET_DATA_DIR="${PROJECT_SOURCE_DIR}/presets/data")
