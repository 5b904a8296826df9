# One redraw of each EQ view (generic, four-band, six-band, spline) at its
# default size into a cairo surface at scale 1 and 2 (the fakes of
# tests/AM_View/support stand in for the editor and the engine).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(eq_views
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eq_views.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
target_include_directories(bench_eq_views PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
