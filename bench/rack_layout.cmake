# One layout pass of a rack of 32 units, with nothing moving (the idle
# editor's tick) and with every unit moving (a scroll step); the fakes of
# tests/AM_View/support stand in for the editor.
am_benchmark(rack_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rack_layout.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view Boost::filesystem
)
target_include_directories(bench_rack_layout PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
