am_benchmark(delay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/delay.cpp
  LIBS am_product
)
