# Polygon filling and strokes of the software context: a knob and an editor.
am_benchmark(polygon_fill
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/polygon_fill.cpp
  LIBS am_graphics
)
