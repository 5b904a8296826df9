# The steady ladder: one voice's chain alone against several voices' chains interleaved.
am_benchmark(ladder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ladder.cpp
  LIBS am_product
)
