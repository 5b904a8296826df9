# The patch cables: 32 cables of one weight drawn into an editor surface,
# whole and through a small dirty rectangle.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(wire_cables
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wire_cables.cpp
  LIBS am_view_controls am_graphics_linux PkgConfig::CAIRO
)
