# Verifying and packing generated sound-set folders of 500 and 2,000 files
# of 64 KB into ".tarvo-soundset" archives.
am_benchmark(soundset_pack
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundset_pack.cpp
  LIBS am_archive
)
