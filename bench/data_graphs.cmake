# The data graphs' renders: one render per graph mode of a 400 x 200 scope
# graph at scale 1 and 2 (gather, effect, trace, into a cairo buffer), and a
# multi graph with 8 records (the fakes of tests/AM_View/support stand in
# for the editor and the engine).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(data_graphs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_graphs.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_view_controls am_view am_graphics_linux PkgConfig::CAIRO Boost::filesystem
)
target_include_directories(bench_data_graphs PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
