# The loadable plug-in module: one MODULE shared object that CLAP, VST3 and
# VST2 hosts dlopen, exporting only the entry points of AmPluginExports.map.

set(AM_PLUGIN_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/AmPluginExports.map)
set(AM_PLUGIN_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/AmCheckPluginModule.cmake)

# Entry points the module must define, each as <name>@@TARVOPLUGINABI_1.0.
set(AM_PLUGIN_EXPORTED_SYMBOLS
  clap_entry clap_plugin_entry preset_discovery_init preset_discovery_terminate
  GetPluginFactory ModuleEntry ModuleExit VSTPluginMain)

# am_plugin_module(<target> OUTPUT_NAME <file name without .so> SOURCES ... LIBS ...
#                  [SHARED_CXX_RUNTIME])
# The module links the given static libraries whole-program-hidden:
# --exclude-libs,ALL makes the archives' own default-visibility symbols local,
# the version script exports the entry points only, and --no-undefined turns a
# missing dependency into a link error instead of a failed dlopen in a host
# (except in clang's sanitized builds, see below).
# The C++ runtime is linked statically (its archive is position-independent on
# Debian), so hosts built against another libstdc++ load the module too; the
# Debian Boost archives need this, as they reach libstdc++'s data directly.
# SHARED_CXX_RUNTIME links libstdc++ and libgcc shared instead (for a module
# that also links shared C++ libraries, so that one runtime serves both).
function(am_plugin_module target)
  cmake_parse_arguments(ARG "SHARED_CXX_RUNTIME" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${AM_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set(link_flags
    -Wl,--version-script=${AM_PLUGIN_EXPORTS_MAP}
    -Wl,--exclude-libs,ALL
    -Wl,-z,relro -Wl,-z,now
    -Wl,--as-needed)
  if(NOT ((AM_FUZZ OR NOT AM_SANITIZE STREQUAL "") AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    # Clang links its sanitizer runtimes (and libFuzzer's coverage hooks)
    # into executables only: a sanitized module takes them from the process
    # that loads it, so their symbols stay undefined here.
    list(APPEND link_flags -Wl,--no-undefined)
  endif()
  if(AM_SANITIZE STREQUAL "" AND NOT ARG_SHARED_CXX_RUNTIME)
    # Sanitizer runtimes must stay shared: they are one per process.
    list(APPEND link_flags -static-libstdc++ -static-libgcc)
  endif()
  target_link_options(${target} PRIVATE ${link_flags})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LINK_DEPENDS ${AM_PLUGIN_EXPORTS_MAP})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
endfunction()

# am_plugin_module_check(<target> ALLOWED_LIBS <soname prefix> ... [LABELS ...]
#                        [EXPECT_PROBLEM <regex>])
# A CTest test that reads the built module with readelf and ldd: its defined
# global dynamic symbols must be exactly AM_PLUGIN_EXPORTED_SYMBOLS, each
# with @@TARVOPLUGINABI_1.0, it must have no text relocations, and every
# library ldd lists must start with one of the allowed prefixes (the C library
# and loader are always allowed). EXPECT_PROBLEM turns the test around for a
# fixture: it passes when the check reports a problem matching the regex.
function(am_plugin_module_check target)
  cmake_parse_arguments(ARG "" "EXPECT_PROBLEM" "ALLOWED_LIBS;LABELS" ${ARGN})
  set(allowed linux-vdso.so ld-linux-x86-64.so libc.so libm.so ${ARG_ALLOWED_LIBS})
  if(AM_SANITIZE STREQUAL "address")
    list(APPEND allowed libasan.so libubsan.so libstdc++.so libgcc_s.so)
  elseif(AM_SANITIZE STREQUAL "thread")
    list(APPEND allowed libtsan.so libstdc++.so libgcc_s.so)
  endif()
  string(REPLACE ";" "," allowed_text "${allowed}")
  string(REPLACE ";" "," symbols_text "${AM_PLUGIN_EXPORTED_SYMBOLS}")
  add_test(NAME ${target}.exports
    COMMAND ${CMAKE_COMMAND}
      -DMODULE=$<TARGET_FILE:${target}>
      -DSYMBOLS=${symbols_text}
      -DVERSION_NODE=TARVOPLUGINABI_1.0
      -DALLOWED_LIBS=${allowed_text}
      -P ${AM_PLUGIN_CHECK_SCRIPT})
  if(ARG_LABELS)
    set_tests_properties(${target}.exports PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_EXPECT_PROBLEM)
    set_tests_properties(${target}.exports PROPERTIES PASS_REGULAR_EXPRESSION "${ARG_EXPECT_PROBLEM}")
  endif()
endfunction()
