# Helpers shared by every folder of the project.

set(AM_WARNING_FLAGS -Wall -Wextra)
# GCC 12 at -O3 reports -Wrestrict inside libstdc++'s inlined string
# concatenation ("x" + std::string&&), a known false positive of that release.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND AM_WARNING_FLAGS -Wno-restrict)
endif()
if(AM_WERROR)
  list(APPEND AM_WARNING_FLAGS -Werror)
endif()

# Sanitizer builds apply to every target, third-party test frameworks included.
macro(am_apply_sanitizers)
  if(AM_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  elseif(AM_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(NOT AM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "AM_SANITIZE must be empty, 'address' or 'thread'")
  endif()
  if(AM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "AM_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    # Undefined behaviour stops the run like a crash, so libFuzzer keeps the
    # input that caused it (a recoverable report only scrolls past).
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endmacro()

# A profile-guided build (GCC; scripts/build-release runs both stages):
# AM_PROFILE "generate" instruments every target to add what it runs to the
# profile in AM_PROFILE_DIR when it exits; "use" builds with that profile,
# and code the profile never saw running is optimised as without one. The
# profile's files are named after each object's path below its build folder,
# so the instrumented build and the one using it meet from two folders.
# Optimisation only: no floating-point contraction or reassociation comes
# with it, so the sound is the same bits.
macro(am_apply_profile)
  if(NOT AM_PROFILE STREQUAL "")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      message(FATAL_ERROR "AM_PROFILE needs GCC")
    endif()
    if(AM_PROFILE_DIR STREQUAL "")
      message(FATAL_ERROR "AM_PROFILE needs AM_PROFILE_DIR, the profile's folder")
    endif()
    get_filename_component(am_profile_dir "${AM_PROFILE_DIR}" ABSOLUTE)
    set(am_profile_paths -fprofile-dir=${am_profile_dir} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
    if(AM_PROFILE STREQUAL "generate")
      # Without debug information, which changes no code: the instrumented
      # build only runs once, to train.
      set(AM_PROFILE_OPTIONS -fprofile-generate -fprofile-update=prefer-atomic -g0 ${am_profile_paths})
      add_link_options(-fprofile-generate)
    elseif(AM_PROFILE STREQUAL "use")
      if(NOT IS_DIRECTORY "${am_profile_dir}")
        message(FATAL_ERROR "AM_PROFILE_DIR ${am_profile_dir} is not a folder: run the instrumented build first")
      endif()
      set(AM_PROFILE_OPTIONS -fprofile-use -fprofile-partial-training -Wno-missing-profile ${am_profile_paths})
    else()
      message(FATAL_ERROR "AM_PROFILE must be empty, 'generate' or 'use'")
    endif()
    add_compile_options(${AM_PROFILE_OPTIONS})
  endif()
endmacro()

# The tests' and benchmarks' own code takes no profile (called at the top of
# their folders): it does not ship, and the profile's extra unrolling and
# inlining would only lengthen its build. What they link is the profiled
# libraries, so the suite tests the code users run.
macro(am_without_profile)
  if(AM_PROFILE_OPTIONS)
    get_directory_property(am_options COMPILE_OPTIONS)
    list(REMOVE_ITEM am_options ${AM_PROFILE_OPTIONS})
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${am_options}")
  endif()
endmacro()

# Each test and benchmark executable carries the debug information of every
# library it links: uncompressed, those copies are most of the test build's
# disk. Linked compressed, the build takes about half the space, and
# debuggers and sanitizer reports read it as before (zlib, which every reader
# here knows). Called at the top of their folders, beside am_without_profile.
macro(am_compress_debug_info)
  add_link_options(LINKER:--compress-debug-sections=zlib)
endmacro()

# am_library(<target> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [MODULE_SOURCES ...])
# One static library from every .cpp/.c file directly inside the calling folder.
# Link PUBLIC only what the folder's headers need, PRIVATE the rest; the
# library needs a layer in the root CMakeLists.txt (AmLayering.cmake).
# Headers live beside the sources and are included by their path from the
# repository root ("AudioModulesFrame/ObjectTree/AM_Object.h").
# MODULE_SOURCES (file names in the folder) stay out of the library: they
# define the plug-in module's exported entry points, which must be compiled
# into the module itself (the module hides every symbol of a linked archive).
# The module target reads them from the library's AM_MODULE_SOURCES property.
function(am_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;MODULE_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(module_sources "")
  foreach(file IN LISTS ARG_MODULE_SOURCES)
    list(APPEND module_sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(module_sources)
    list(REMOVE_ITEM sources ${module_sources})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder without sources yet is an interface library, so that the
    # targets that link it need no change once its first source arrives.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_PUBLIC_DEPS OR ARG_PRIVATE_DEPS)
      target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})
    endif()
    set_property(TARGET ${target} PROPERTY AM_MODULE_SOURCES "${module_sources}")
    set_property(TARGET ${target} PROPERTY AM_LIBRARY TRUE)
    return()
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${AM_WARNING_FLAGS})
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(TARGET ${target} PROPERTY AM_MODULE_SOURCES "${module_sources}")
  set_property(TARGET ${target} PROPERTY AM_LIBRARY TRUE)
endfunction()

# am_tests(<target> LIBS ... [LABELS ...] [SOURCES ...])
# One GoogleTest executable from every *.cpp directly inside the calling test
# folder, or from SOURCES (paths relative to the calling folder) when given:
# a test folder that mirrors a library's family folders holds the files of
# several executables. Its main (tests/support) gives each test a temporary HOME of its own;
# the test data folder is compiled in (AM_TEST_DATA_DIR), so the executable
# runs from any working folder.
# LABELS become the CTest labels of every discovered test.
function(am_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${AM_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE am_test_support ${ARG_LIBS} GTest::gmock)
  # scripts/test also runs every test executable whole (tests/CMakeLists.txt
  # writes the list).
  set_property(GLOBAL APPEND PROPERTY AM_TEST_EXECUTABLES $<TARGET_FILE:${target}>)
  if(ARG_LABELS)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# am_fuzz_target(<name> SOURCES ... LIBS ...)
# With -DAM_FUZZ=ON a libFuzzer target, run by hand:
#   scripts/fuzz <name> [seconds]
# Otherwise, in a test build, the same sources linked to the replay runner
# (tests/fuzz/AM_FuzzReplay.cpp) and one test, fuzz.<name>.corpus, that feeds
# every file of the folder's corpus/ to the target once.
function(am_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT AM_FUZZ)
    if(AM_BUILD_TESTS)
      add_executable(fuzz_replay_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/AM_FuzzReplay.cpp)
      target_compile_options(fuzz_replay_${name} PRIVATE ${AM_WARNING_FLAGS})
      target_include_directories(fuzz_replay_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
      target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_LIBS})
      add_test(NAME fuzz.${name}.corpus
        COMMAND fuzz_replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
      set_tests_properties(fuzz.${name}.corpus PROPERTIES LABELS fuzz)
    endif()
    return()
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# am_benchmark(<name> SOURCES ... LIBS ...)
function(am_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${AM_WARNING_FLAGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
