# The MIDI assignment table with 1023 assignments drawn and scrolled in an
# off-screen cairo surface, and its parameter menu over the product's own
# catalogue (the fakes of tests/AM_View/support stand in for the editor).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(midi_assign_table
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_assign_table.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view am_product am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
target_include_directories(bench_midi_assign_table PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
