#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, and runs every test.
# A second pass builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs the
# suite again. It doubles the build, so it runs only where it fits the time: on machines
# with at least 4 cores, or when VETRA_SANITIZE_PASS=1 asks for it (VETRA_SANITIZE_PASS=0
# skips it). Then, where clang++-14 is installed, the fuzz targets of Fuzz/ are built and each
# runs for 20 s (FUZZ_SECONDS), several at once; a crash fails the run (Fuzz/README.md).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

# The plain pass keeps no debug information: its objects are a fifth the size and link several
# times quicker, and nothing there prints a backtrace that line tables would name. The
# sanitizer pass below keeps line tables for its reports.
# The benchmarks are run by hand, never here; building them only shows they still compile,
# which a machine of four cores or more checks. Below that they are left out of the build,
# as the sanitizer pass is.
benchmarks=1
if [ "$jobs" -lt 4 ]; then benchmarks=0; fi
# Runs the suite in a build folder. The cases that drive a real X server through XTest still
# lose a click now and then on a loaded machine (scripts/hunt-flaky.sh finds them), so what
# failed runs once more on its own: a fault fails twice and fails the run, a case that passes
# the second time is named here as flaky, for hunting down, and the run goes on.
# A test is a whole program, so the cases that failed inside it are named from its output. Its
# cases ran in a shuffled order: the seed is the first line of its output printed above, and
# GTEST_RANDOM_SEED=<seed> replays that order.
failed_cases() {
  grep -hE '^\[  FAILED  \] [A-Za-z0-9_/]+\.[A-Za-z0-9_/]+ \(' "$1/Testing/Temporary/LastTest.log" 2>/dev/null |
    sed -E 's/^\[  FAILED  \] ([^ ]+) .*/\1/' | sort -u || true
}
run_suite() {
  local dir=$1
  shift
  if (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@"); then return 0; fi
  local failed cases
  failed=$(cat "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  cases=$(failed_cases "$dir")
  echo "test: failed in $dir:"
  echo "$cases" | sed 's/^/test:   /'
  echo "test: running what failed in $dir once more"
  if (cd "$dir" && ctest --rerun-failed --output-on-failure "$@"); then
    echo "test: FLAKY: these failed once and passed when run again:"
    echo "$failed" | sed 's/^/test: FLAKY:   /'
    echo "$cases" | sed 's/^/test: FLAKY:     /'
    return 0
  fi
  return 1
}

VETRA_WERROR=1 VETRA_DEBUG_INFO=none VETRA_BENCHMARKS=$benchmarks BUILD_DIR=build scripts/setup.sh
run_suite build --timeout 300

sanitize=${VETRA_SANITIZE_PASS:-auto}
if [ "$sanitize" = auto ]; then
  if [ "$jobs" -ge 4 ]; then sanitize=1; else sanitize=0; fi
fi
if [ "$sanitize" = 1 ]; then
  # Line tables are all a sanitizer report needs to name the function, file and line. Each
  # test program runs its cases in one process, as in the plain pass: a sanitized start costs
  # more than most cases.
  # The package's contents are the plain pass's to check; packing a sanitized build only
  # takes time.
  # Shared libraries: as static ones every sanitized test program carries its own copy of
  # the app, tens of gigabytes in all, more than a fresh machine's disk may hold.
  if [ "${VETRA_DROP_PLAIN_BUILD:-0}" = 1 ]; then
    # A throwaway clone (CI) keeps nothing of the plain pass, and its disk is what both need.
    rm -rf build
  fi
  VETRA_WERROR=1 VETRA_SANITIZE=1 VETRA_SHARED_LIBS=1 VETRA_BENCHMARKS=0 VETRA_DEBUG_INFO=lines BUILD_TYPE=Debug \
    VETRA_TEST_CASES_APART=OFF BUILD_DIR=build-asan scripts/setup.sh
  run_suite build-asan --timeout 900 -LE install
else
  echo "test: sanitizer pass skipped on this $jobs-core machine (VETRA_SANITIZE_PASS=1 runs it)"
fi

if command -v clang++-14 >/dev/null; then
  bash Fuzz/run.sh "${FUZZ_SECONDS:-20}"
else
  echo "test: clang++-14 is not installed, the fuzz targets are skipped"
fi
