# The instrument's own editor headless: the product's skin over the real
# instrument's bridge, a full redraw at scale 1 and 2, and ten seconds of
# idle ticks (30 ms apart) with nothing changing.
am_benchmark(plugin_editor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_editor.cpp
  LIBS am_plugin_editor am_presets am_view_man am_view am_graphics am_graphics_linux am_product Boost::filesystem
)
if(TARGET bench_plugin_editor)
  target_compile_definitions(bench_plugin_editor PRIVATE AM_PRODUCT_GUI_DIR="${PROJECT_SOURCE_DIR}/product/gui"
                             AM_FACTORY_PRESET_DIR="${PROJECT_SOURCE_DIR}/presets/factory")
endif()
