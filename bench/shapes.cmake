# The eight shape kinds drawn through the cairo context at 64 and 256 units, scale 1 and 2.
am_benchmark(shapes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shapes.cpp
  LIBS am_graphics_linux
)
