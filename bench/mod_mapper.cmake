# The modulation mapper's table rebuild and its per-sub-block output.
am_benchmark(mod_mapper
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_mapper.cpp
  LIBS am_frame
)
