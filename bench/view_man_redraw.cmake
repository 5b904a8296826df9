# A headless editor over an off-screen cairo surface on a generated shapes
# skin of about 1000 x 700 (panes with rounded rectangles and tick rings): a
# full redraw at scale 1 and 2, and an idle with nothing changing.
am_benchmark(view_man_redraw
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_man_redraw.cpp
  LIBS am_view_man am_view am_view_controls am_graphics am_graphics_linux Boost::filesystem
)
