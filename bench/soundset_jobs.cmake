# Installation, re-installation and unpacking of a generated sound set of
# 5,000 files of 4 kB, from a folder and from a ZIP file.
am_benchmark(soundset_jobs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundset_jobs.cpp
  LIBS am_archive
)
