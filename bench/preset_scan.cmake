# Scans of a generated library of 10,000 preset files: the first build of a
# new database and a full rescan of a built one.
am_benchmark(preset_scan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_scan.cpp
  LIBS am_presets
)
target_compile_definitions(bench_preset_scan PRIVATE AM_PRESET_DATA_DIR="${PROJECT_SOURCE_DIR}/presets/data")
