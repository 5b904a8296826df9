# A file folder exported as a ZIP archive (its directory packed whole) over
# generated folders of 5,000 and 10,000 presets: files per second must stay
# about the same for both sizes (packing grows linearly).
am_benchmark(preset_packing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_packing.cpp
  LIBS am_presets
)
