# The band-limiting residual: the direct form against the per-width table, and the steady pairs with and without it.
am_benchmark(step_residual
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_residual.cpp
  LIBS am_product
)
