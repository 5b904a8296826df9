# The preset library's import of an installation: 5,000 new preset files with
# meta blocks, then the same files as replaced presets, into a scanned library.
am_benchmark(soundset_import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundset_import.cpp
  LIBS am_presets
)
target_compile_definitions(bench_soundset_import PRIVATE AM_PRESET_DATA_DIR="${PROJECT_SOURCE_DIR}/presets/data")
