# The segment envelope drawn whole: 32 one-step segments with four repeats,
# clipped to the hexagon, into a cairo surface at scale 1 and 2 (the fakes
# of tests/AM_View/support stand in for the editor and the engine).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(segment_envelope
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/segment_envelope.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
target_include_directories(bench_segment_envelope PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
