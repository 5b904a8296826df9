am_benchmark(surface_filters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/surface_filters.cpp
  LIBS am_graphics
)
