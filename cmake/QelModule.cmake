# qel_module(<name> SOURCES <files...> [DEPS <modules...>] [LIBS <targets...>] [OBJECT]
#            [SHARD_SOURCES <n>] [SHARD_EXCLUDE <test patterns...>] [SHARD_COST <c>] [SHARD_EARLY])
#
# Adds the library target qel_<name> from the calling folder, links it to the
# named modules (qel_<dep>) and outside targets, and, when the folder has a
# tests/ subfolder, a test binary test_<name> from every tests/*.cpp in it,
# registered as shards (see qel_gtest_shards; SHARD_SOURCES, SHARD_EXCLUDE,
# SHARD_COST and SHARD_EARLY are its PER_SHARD, EXCLUDE, COST and EARLY).
function(qel_module name)
  cmake_parse_arguments(M "OBJECT;SHARD_EARLY" "SHARD_SOURCES;SHARD_COST" "SOURCES;DEPS;LIBS;TEST_LIBS;SHARD_EXCLUDE" ${ARGN})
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
      if(M_SHARD_COST)
        list(APPEND shard_options COST ${M_SHARD_COST})
      endif()
      if(M_SHARD_EARLY)
        list(APPEND shard_options EARLY)
      endif()
      qel_gtest_shards(test_${name} ${source_count} ${shard_options})
    endif()
  endif()
endfunction()

# qel_apply_optimisation_levels()
#
# QEL_LIBRARY_OPT and QEL_PROGRAM_OPT, when set, replace the build type's
# optimisation level for every library and for every program but the
# benchmarks (which keep the build type's, so their figures stay comparable).
# The test builds spend compile time where the tests spend run time: the
# sanitized build optimises the libraries a little, so tests that play whole
# games run several times faster under the sanitizers, and the optimised build
# compiles the test programs' own sources at -O0 while the engine they test
# stays at -O2. QEL_PROGRAM_FLAGS go to the same programs' sources. Call it
# once, after every target has been added.
function(qel_apply_optimisation_levels)
  qel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      if(QEL_LIBRARY_OPT)
        target_compile_options(${target} PRIVATE ${QEL_LIBRARY_OPT})
      endif()
    elseif(type STREQUAL "EXECUTABLE" AND NOT target MATCHES "^bench_")
      if(QEL_PROGRAM_OPT)
        target_compile_options(${target} PRIVATE ${QEL_PROGRAM_OPT})
      endif()
      if(QEL_PROGRAM_FLAGS)
        target_compile_options(${target} PRIVATE ${QEL_PROGRAM_FLAGS})
      endif()
    endif()
  endforeach()
endfunction()

# qel_gtest_shards(<target> <source count> [PER_SHARD <n>] [EXCLUDE <test patterns...>] [COST <c>] [EARLY])
#
# Registers a GoogleTest binary with ctest as shards run through GoogleTest's
# own sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX): one shard for every
# PER_SHARD test sources (three by default; binaries whose tests each play
# whole games take fewer, so no shard holds several of the longest). A
# process per test case would spend most of the run starting processes (a
# sanitized test binary takes a fifth of a second to start); whole binaries
# would leave cores idle behind the largest. The shards are named
# <target>/<index>, so `ctest -R <target>/` runs one binary's tests. EXCLUDE
# names tests (GoogleTest patterns) the shards leave out; the tests that
# qel_gtest_entry gives entries of their own in the same folder are left out
# as well, so nothing runs twice. COST is each shard's rough run time in
# seconds: ctest starts the costliest first, so a long one does not trail the
# run alone. EARLY marks the shards as qel_early_tests does.
function(qel_gtest_shards target source_count)
  cmake_parse_arguments(S "EARLY" "PER_SHARD;COST" "EXCLUDE" ${ARGN})
  if(NOT S_PER_SHARD)
    set(S_PER_SHARD 3)
  endif()
  if(NOT S_COST)
    set(S_COST 0)
  endif()
  math(EXPR shards "(${source_count} + ${S_PER_SHARD} - 1) / ${S_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  # Added when the folder is done, once every entry of its own is known. A
  # deferred call reads its variables when it runs: pass the values now.
  set(early "")
  if(S_EARLY)
    add_dependencies(early_test_programs ${target})
    set(early "early")
  endif()
  set(args "[[${target}]] ${shards} ${S_COST} [[${early}]]")
  foreach(pattern IN LISTS S_EXCLUDE)
    string(APPEND args " [[${pattern}]]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qel_add_gtest_shards ${args})")
endfunction()

function(qel_add_gtest_shards target shards cost labels)
  get_property(own GLOBAL PROPERTY QEL_OWN_ENTRIES_${target})
  set(excluded_patterns ${ARGN} ${own})
  set(filter "")
  if(excluded_patterns)
    list(JOIN excluded_patterns ":" excluded)
    set(filter ";GTEST_FILTER=-${excluded}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}/${index} COMMAND ${target})
    set_tests_properties(${target}/${index} PROPERTIES
                         TIMEOUT 600 COST ${cost} LABELS "${labels}"
                         ENVIRONMENT "QEL_BACKEND=headless;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}${filter}")
  endforeach()
endfunction()

# qel_gtest_entry(<name> <target> <test pattern> [TIMEOUT <s>] [COST <c>] [EARLY])
#
# A ctest entry of its own for the tests of <target> that match the
# GoogleTest pattern, run headless; the target's shards leave them out. Call
# it in the folder that made the target's shards. EARLY marks the entry as
# qel_early_tests does.
function(qel_gtest_entry name target pattern)
  cmake_parse_arguments(E "EARLY" "TIMEOUT;COST" "" ${ARGN})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 600)
  endif()
  if(NOT E_COST)
    set(E_COST 0)
  endif()
  add_test(NAME ${name} COMMAND ${target} --gtest_filter=${pattern})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QEL_BACKEND=headless" TIMEOUT ${E_TIMEOUT} COST ${E_COST})
  set_property(GLOBAL APPEND PROPERTY QEL_OWN_ENTRIES_${target} ${pattern})
  if(E_EARLY)
    qel_early_tests(${name} PROGRAMS ${target})
  endif()
endfunction()

# qel_early_tests(<tests...> PROGRAMS <targets...>)
#
# Entries that spend most of their time waiting (on the program's own timers,
# on peers, on a window) and run long whatever the machine. scripts/test
# builds early_test_programs first in the optimised build and runs the
# entries labelled "early" while the rest builds, so they do not make the
# run's last minutes alone. PROGRAMS are the targets the entries run. Call it
# in the folder that added the tests.
function(qel_early_tests)
  cmake_parse_arguments(E "" "" "PROGRAMS" ${ARGN})
  add_dependencies(early_test_programs ${E_PROGRAMS})
  set_tests_properties(${E_UNPARSED_ARGUMENTS} PROPERTIES LABELS early)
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

# qel_test_runs_programs(<target> <programs...>)
#
# The test program <target> starts these programs at run time: building it
# builds them. Its link waits for them, not its compiles (as add_dependencies
# would have them), so its sources compile while the libraries the programs
# need are still building, instead of in a row at the end of the build.
function(qel_test_runs_programs target)
  foreach(program IN LISTS ARGN)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()
