# The MIDI-learn overlay over a 1000 x 700 editor of 200 learnable knobs: one
# refresh tick (collecting the covered controls) plus one drawing of the
# pane (cached layer and markers) into an off-screen cairo surface at scale
# 1 and 2 (the fakes of tests/AM_View/support stand in for the editor).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(midi_learn_pane
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_learn_pane.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
target_include_directories(bench_midi_learn_pane PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
