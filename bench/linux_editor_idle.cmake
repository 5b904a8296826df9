# The Linux editor's idle tick with nothing to do: the pump over a real
# window (DISPLAY, or an Xvfb of its own) and a 1000 x 700 skin.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
am_benchmark(linux_editor_idle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/linux_editor_idle.cpp
  LIBS am_cairo_view_man am_view_man am_view am_graphics am_graphics_linux am_platform Boost::filesystem PkgConfig::XCB
)
