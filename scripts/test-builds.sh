# The two test builds, set up and configured: sourced by scripts/test and
# scripts/test-module, so both build the same way. Sets $sanitized, $optimised
# and $jobs, and the environment the tests run in.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
sanitized="$root/build/test"
optimised="$root/build/test-opt"
# The two configure side by side: each spends most of its time in one
# process, and a fresh clone waits on both before anything builds.
# Light debug information; the test programs' own sources unoptimised (most
# of the compile time is theirs) and the libraries at -O1, where tests that
# play whole games spend their time: the sanitizers see the same faults. The
# test programs' own sources leave out the checks of locals used after their
# scope: at -O0 every local of every assertion is guarded, a fifth of their
# compile time; the engine keeps them. The benchmarks are left out here: the
# optimised build runs them, and a sanitized program over the whole engine is
# some 150 MB on disk against some 8 MB optimised. Both builds stop on a
# compiler warning.
cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1" -DQEL_SANITIZE=ON \
      -DQEL_LIBRARY_OPT=-O1 -DQEL_PROGRAM_OPT= -DQEL_PROGRAM_FLAGS=-fno-sanitize-address-use-after-scope \
      -DQEL_WERROR=ON -DQEL_BENCH=OFF >/dev/null &
sanitized_configure=$!
# -O2 with the assertions kept (no NDEBUG), the test programs' own sources
# unoptimised (the faults only the optimiser shows are the engine's, and -O1
# took a third more of their compile time); it also builds the benchmarks (at
# -O2), and its ctest runs each once, briefly (bench_run/<program>).
cmake -S "$root" -B "$optimised" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      "-DCMAKE_CXX_FLAGS_RELEASE=-O2" "-DCMAKE_C_FLAGS_RELEASE=-O2" -DQEL_SANITIZE=OFF \
      -DQEL_LIBRARY_OPT= -DQEL_PROGRAM_OPT=-O0 -DQEL_PROGRAM_FLAGS= -DQEL_WERROR=ON -DQEL_BENCH=ON >/dev/null &
optimised_configure=$!
# Both are waited for, so either one's failure stops the script (set -e).
wait "$sanitized_configure"
wait "$optimised_configure"
# As many jobs as the cores this process may use (nproc follows taskset and
# cgroup limits), for the builds and for ctest.
jobs="$(nproc)"
export QEL_BACKEND=headless
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
