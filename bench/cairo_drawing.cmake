# The cairo back end: text labels and scaled images into an editor surface.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(cairo_drawing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cairo_drawing.cpp
  LIBS am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
