# qel_module(<name> SOURCES <files...> [DEPS <modules...>] [LIBS <targets...>] [OBJECT]
#            [SHARD_SOURCES <n>] [SHARD_EXCLUDE <test patterns...>])
#
# Adds the library target qel_<name> from the calling folder, links it to the
# named modules (qel_<dep>) and outside targets, and, when the folder has a
# tests/ subfolder, a test binary test_<name> from every tests/*.cpp in it,
# registered as shards (see qel_gtest_shards; SHARD_SOURCES and SHARD_EXCLUDE
# are its PER_SHARD and EXCLUDE).
function(qel_module name)
  cmake_parse_arguments(M "OBJECT" "SHARD_SOURCES" "SOURCES;DEPS;LIBS;TEST_LIBS;SHARD_EXCLUDE" ${ARGN})
  if(M_OBJECT)
    add_library(qel_${name} OBJECT ${M_SOURCES})
  else()
    add_library(qel_${name} STATIC ${M_SOURCES})
  endif()
  target_include_directories(qel_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(qel_${name} PUBLIC qel_${dep})
  endforeach()
  if(M_LIBS)
    target_link_libraries(qel_${name} PUBLIC ${M_LIBS})
  endif()
  if(QEL_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(test_${name} ${test_sources})
      target_link_libraries(test_${name} PRIVATE qel_${name} qel_test_support ${M_TEST_LIBS}
                            GTest::gtest GTest::gmock GTest::gtest_main)
      list(LENGTH test_sources source_count)
      set(shard_options "")
      if(M_SHARD_SOURCES)
        list(APPEND shard_options PER_SHARD ${M_SHARD_SOURCES})
      endif()
      if(M_SHARD_EXCLUDE)
        list(APPEND shard_options EXCLUDE ${M_SHARD_EXCLUDE})
      endif()
      qel_gtest_shards(test_${name} ${source_count} ${shard_options})
    endif()
  endif()
endfunction()

# qel_gtest_shards(<target> <source count> [PER_SHARD <n>] [EXCLUDE <test patterns...>])
#
# Registers a GoogleTest binary with ctest as shards run through GoogleTest's
# own sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX): one shard for every
# PER_SHARD test sources (three by default; binaries whose tests each play
# whole games take fewer, so no shard holds several of the longest). A
# process per test case would spend most of the run starting processes (a
# sanitized test binary takes a fifth of a second to start); whole binaries
# would leave cores idle behind the largest. The shards are named
# <target>/<index>, so `ctest -R <target>/` runs one binary's tests. EXCLUDE
# names the tests (GoogleTest patterns) that have entries of their own: the
# shards leave them out rather than run them a second time.
function(qel_gtest_shards target source_count)
  cmake_parse_arguments(S "" "PER_SHARD" "EXCLUDE" ${ARGN})
  if(NOT S_PER_SHARD)
    set(S_PER_SHARD 3)
  endif()
  math(EXPR shards "(${source_count} + ${S_PER_SHARD} - 1) / ${S_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(filter "")
  if(S_EXCLUDE)
    list(JOIN S_EXCLUDE ":" excluded)
    set(filter ";GTEST_FILTER=-${excluded}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}/${index} COMMAND ${target})
    set_tests_properties(${target}/${index} PROPERTIES
                         TIMEOUT 600
                         ENVIRONMENT "QEL_BACKEND=headless;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}${filter}")
  endforeach()
endfunction()

# qel_starter_generator(<executable> SOURCES <files...> [LIBS <targets...>] [CHECK <test name>])
#
# Builds a program that writes part of the starter data under data/core; with
# CHECK, a test of that name fails when the files in the tree are not what it
# writes (the program's --check).
function(qel_starter_generator exe)
  cmake_parse_arguments(G "" "CHECK" "SOURCES;LIBS" ${ARGN})
  add_executable(${exe} ${G_SOURCES})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  if(G_LIBS)
    target_link_libraries(${exe} PRIVATE ${G_LIBS})
  endif()
  if(QEL_TESTS AND G_CHECK)
    add_test(NAME ${G_CHECK} COMMAND ${exe} --check ${PROJECT_SOURCE_DIR}/data/core)
  endif()
endfunction()

# qel_bench(<name> SOURCES <files...> DEPS <modules...> [WORLD])
#
# Builds bench_<name>. WORLD links what a World needs as the game has it: the
# entity, trigger and network libraries install the World's hooks when linked,
# and a World made without them stops at once. With the tests, ctest runs the
# program once, briefly, as bench_run/<name>: the figures are not judged there,
# but a benchmark that stops, asserts, reports a fatal error or fails its own
# check fails the entry.
function(qel_bench name)
  cmake_parse_arguments(B "WORLD" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  if(B_WORLD)
    list(APPEND B_DEPS game_world entity game_net script)
  endif()
  foreach(dep IN LISTS B_DEPS)
    target_link_libraries(bench_${name} PRIVATE qel_${dep})
  endforeach()
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  if(QEL_TESTS)
    # One short run of each case: the installed library has no dry run, and
    # a minimum time of zero stops each case after its first pass.
    add_test(NAME bench_run/${name} COMMAND bench_${name} --benchmark_min_time=0)
    set_tests_properties(bench_run/${name} PROPERTIES
                         TIMEOUT 300
                         ENVIRONMENT "QEL_BACKEND=headless"
                         FAIL_REGULAR_EXPRESSION "\\*\\*fatal error\\*\\*;ERROR OCCURRED")
  endif()
endfunction()

# qel_fuzz(<reader> SOURCES <files...> DEPS <modules...>)
# Builds fuzz_<reader>; it always links the shared set-up that makes fatal
# reports trap (fuzz/FuzzInput.h); in the normal build it links a small driver
# that feeds every file named on its command line to the reader, and ctest replays the
# seeds in fuzz/seeds/<reader> (made by the target's seed generator at build
# time when one is given with SEEDGEN).
function(qel_fuzz reader)
  cmake_parse_arguments(F "" "SEEDGEN" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${reader} ${F_SOURCES})
  foreach(dep IN LISTS F_DEPS)
    target_link_libraries(fuzz_${reader} PRIVATE qel_${dep})
  endforeach()
  target_link_libraries(fuzz_${reader} PRIVATE qel_fuzz_setup)
  if(QEL_LIBFUZZER)
    target_compile_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${reader} PRIVATE qel_fuzz_driver)
  endif()
  set(seed_dir ${CMAKE_CURRENT_BINARY_DIR}/seeds/${reader})
  set(src_seeds "")
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${reader})
    set(src_seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${reader})
  endif()
  if(F_SEEDGEN)
    add_executable(seedgen_${reader} ${F_SEEDGEN})
    foreach(dep IN LISTS F_DEPS)
      target_link_libraries(seedgen_${reader} PRIVATE qel_${dep})
    endforeach()
    add_test(NAME fuzz_${reader}_seeds
             COMMAND ${CMAKE_COMMAND} -E env QEL_BACKEND=headless
                     sh -c "rm -rf '${seed_dir}' && mkdir -p '${seed_dir}' && \"$1\" '${seed_dir}' && \"$2\" '${seed_dir}' ${src_seeds}"
                     sh $<TARGET_FILE:seedgen_${reader}> $<TARGET_FILE:fuzz_${reader}>)
  else()
    add_test(NAME fuzz_${reader}_seeds COMMAND fuzz_${reader} ${src_seeds})
  endif()
  set_tests_properties(fuzz_${reader}_seeds PROPERTIES TIMEOUT 300)
endfunction()
