# Each image-filter control (standard, bump, shadow and bevel, noise
# texture) at its turn on a 400 x 300 pane, every step on.
am_benchmark(filters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filters.cpp
  LIBS am_view_controls am_graphics
)
