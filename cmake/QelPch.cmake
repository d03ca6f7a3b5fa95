# Precompiled headers shared by every target of the build (g++ only).
#
# Most translation units spend a second or more parsing the same standard and
# GoogleTest headers. One header is precompiled per kind of code generation
# (g++ rejects a header compiled with -fPIC in a -fPIE unit): libraries,
# programs, and test programs (which add GoogleTest and GoogleMock). Every
# target then reuses the one of its kind, so each is compiled once per build.
# Call qel_use_shared_pch() once, after every target has been added.

set(QEL_PCH_STANDARD_HEADERS
    <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory>
    <optional> <string> <string_view> <unordered_map> <utility> <vector>)

function(qel_add_pch_owners)
  add_library(qel_pch_library STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/PchOwner.cpp)
  target_precompile_headers(qel_pch_library PRIVATE ${QEL_PCH_STANDARD_HEADERS})
  add_executable(qel_pch_program ${PROJECT_SOURCE_DIR}/cmake/pch/PchMain.cpp)
  target_precompile_headers(qel_pch_program PRIVATE ${QEL_PCH_STANDARD_HEADERS})
  if(QEL_TESTS)
    add_executable(qel_pch_test ${PROJECT_SOURCE_DIR}/cmake/pch/PchMain.cpp)
    target_link_libraries(qel_pch_test PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(qel_pch_test PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${QEL_PCH_STANDARD_HEADERS})
  endif()
endfunction()

function(qel_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qel_collect_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qel_use_shared_pch)
  qel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^qel_pch_")
      continue()
    endif()
    # pkg-config flags such as SDL's -D_REENTRANT change what the standard
    # headers declare, so g++ would refuse the shared header there.
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries MATCHES "PkgConfig::")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      target_precompile_headers(${target} REUSE_FROM qel_pch_library)
    elseif(type STREQUAL "EXECUTABLE")
      # Fuzz targets built for libFuzzer add their own options.
      if(QEL_LIBFUZZER AND target MATCHES "^fuzz_")
        continue()
      endif()
      # The benchmarks keep the build type's optimisation (see
      # qel_apply_optimisation_levels): a header precompiled at another level
      # crashes g++.
      if(QEL_PROGRAM_OPT AND target MATCHES "^bench_")
        continue()
      endif()
      if(QEL_TESTS AND target MATCHES "^test_")
        target_precompile_headers(${target} REUSE_FROM qel_pch_test)
      else()
        target_precompile_headers(${target} REUSE_FROM qel_pch_program)
      endif()
    endif()
  endforeach()
endfunction()
