# A headless editor opened and closed on a generated GUI script of 2000
# controls (panes of layout stacks and spacers).
am_benchmark(view_man_open
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_man_open.cpp
  LIBS am_view_man am_view am_graphics Boost::filesystem
)
