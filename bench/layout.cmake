# The layout containers' passes over 500 children: a weighted stack and a line flow.
am_benchmark(layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  LIBS am_view_controls
)
