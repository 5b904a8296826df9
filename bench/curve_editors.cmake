# The curve and step editors (AM_View/Controls/Editors): each drawn large on
# a cairo image surface at scale 1 and 2 (the fakes of tests/AM_View/support
# stand in for the editor and the engine), and one drag step written through
# the product's bridge into the real instrument; the unordered spline
# editor drawn, and its wheel zoom moving a linked range slider. Later
# editors add their cases to curve_editors.cpp.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
am_benchmark(curve_editors
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/curve_editors.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewMan.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManMenus.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeViewManPanes.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeGraphics.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_FakeBridge.cpp
          ${PROJECT_SOURCE_DIR}/tests/AM_View/support/AM_TestControls.cpp
  LIBS am_plugin_editor am_view_man am_view_controls am_view am_graphics am_graphics_linux am_product
       PkgConfig::CAIRO Boost::filesystem
)
if(TARGET bench_curve_editors)
  target_include_directories(bench_curve_editors PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
endif()
