# Scanning and sorting a generated wavetable library of 150 folders and
# 10,000 files into the selector's tree.
am_benchmark(wavetable_library
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wavetable_library.cpp
  LIBS am_view_controls Boost::filesystem
)
