# The cable image cache: rendering and run encoding of a large cable box.
am_benchmark(wire_cache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wire_cache.cpp
  LIBS am_view_controls am_graphics
)
