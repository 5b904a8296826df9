# One shaded primitive under two lights over a 1000 x 700 editor at scale 1
# and 2: the bounded ray cast against the walk over the whole buffer (the
# fakes of tests/AM_View/support stand in for the editor).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(lighting
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lighting.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
target_include_directories(bench_lighting PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
