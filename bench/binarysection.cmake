am_benchmark(binarysection SOURCES ${CMAKE_CURRENT_LIST_DIR}/binarysection.cpp LIBS am_frame)
