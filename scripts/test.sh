#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, and runs every test.
# A second pass builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs the
# suite again. It doubles the build, so it runs only where it fits the time: on machines
# with at least 4 cores, or when VETRA_SANITIZE_PASS=1 asks for it (VETRA_SANITIZE_PASS=0
# skips it), and only where the disk has the room it takes. Then, where clang++-14 is installed, the fuzz targets of Fuzz/ are built and each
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
# Each pass runs its suite through scripts/run-suite.sh: what failed runs once more on its own,
# and a case that passes then is named as flaky (with the parameterised cases and the cases a
# program crashed or hung in) while the run goes on.
run_suite() { JOBS=$jobs bash scripts/run-suite.sh "$@"; }
# The free disk before each build: a build that dies writing an object says why in its own
# words, but not how much room it started with.
free_disk() { echo "test: $1, $(df -Ph . | awk 'NR == 2 { print $4 }') free on this disk"; }

free_disk "before the plain build"

VETRA_WERROR=1 VETRA_DEBUG_INFO=none VETRA_BENCHMARKS=$benchmarks BUILD_DIR=build scripts/setup.sh
run_suite build --timeout 300

sanitize=${VETRA_SANITIZE_PASS:-auto}
skipped="on this $jobs-core machine (VETRA_SANITIZE_PASS=1 runs it)"
if [ "$sanitize" = auto ]; then
  if [ "$jobs" -ge 4 ]; then sanitize=1; else sanitize=0; fi
fi
if [ "$sanitize" = 1 ] && [ "${VETRA_DROP_PLAIN_BUILD:-0}" = 1 ]; then
  # A throwaway clone (CI) keeps nothing of the plain pass, and its disk is what both need.
  rm -rf build
fi
# The sanitizer build takes about 5 GB; on a disk with less room it could only die half-way
# with "No space left on device".
if [ "$sanitize" = 1 ] && [ "$(df -Pk . | awk 'NR == 2 { print $4 }')" -lt $((7 * 1024 * 1024)) ]; then
  sanitize=0
  skipped="for want of disk: it needs about 7 GB free"
fi
if [ "$sanitize" = 1 ]; then
  # Line tables are all a sanitizer report needs to name the function, file and line. Each
  # test program runs its cases in one process, as in the plain pass: a sanitized start costs
  # more than most cases.
  # The package's contents are the plain pass's to check; packing a sanitized build only
  # takes time.
  # Shared libraries: as static ones every sanitized test program carries its own copy of
  # the app, tens of gigabytes in all, more than a fresh machine's disk may hold.
  free_disk "before the sanitizer build"
  VETRA_WERROR=1 VETRA_SANITIZE=1 VETRA_SHARED_LIBS=1 VETRA_BENCHMARKS=0 VETRA_DEBUG_INFO=lines BUILD_TYPE=Debug \
    VETRA_TEST_CASES_APART=OFF BUILD_DIR=build-asan scripts/setup.sh
  run_suite build-asan --timeout 900 -LE install
  free_disk "after the sanitizer pass ($(du -sh build-asan | cut -f1) in build-asan)"
else
  free_disk "sanitizer pass skipped $skipped"
fi

if command -v clang++-14 >/dev/null; then
  bash Fuzz/run.sh "${FUZZ_SECONDS:-20}"
else
  echo "test: clang++-14 is not installed, the fuzz targets are skipped"
fi
