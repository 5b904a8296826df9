# The product's skin opened headless with 100 000 extra colour and graphic
# records after it: reading stays linear in the records.
am_benchmark(skin_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_records.cpp
  LIBS am_view_man am_view am_graphics Boost::filesystem
)
target_compile_definitions(bench_skin_records PRIVATE AM_PRODUCT_GUI_FOLDER="${PROJECT_SOURCE_DIR}/product/gui")
