# A page of 64 meters and 16 level-record meters ticked as the editor's
# timer ticks them, with the engine's values changing and unchanged (the
# fakes of tests/AM_View/support stand in for the editor and the engine).
am_benchmark(meter_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/meter_page.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view Boost::filesystem
)
target_include_directories(bench_meter_page PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
