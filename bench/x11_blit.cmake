# The editor window's copies to the X server, one per copy path.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
am_benchmark(x11_blit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_blit.cpp
  LIBS am_graphics_linux am_platform PkgConfig::XCB
)
