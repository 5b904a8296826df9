# The folder tree of a preset list over a generated library of 20,000
# presets in 1,050 folders: building "Local" from the folder cache and from
# disk, and recounting the shown folders.
am_benchmark(preset_folders
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_folders.cpp
  LIBS am_presets
)
target_compile_definitions(bench_preset_folders PRIVATE AM_PRESET_DATA_DIR="${PROJECT_SOURCE_DIR}/presets/data")
