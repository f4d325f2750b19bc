#!/usr/bin/env bash
# Runs the suite of a build folder, as scripts/test.sh does for each of its passes.
#
#   scripts/run-suite.sh DIR [ctest options...]
#
# The cases that drive a real X server through XTest still lose a click now and then on a
# loaded machine (scripts/hunt-flaky.sh finds them), so what failed runs once more on its own:
# each failed program runs again with only the cases that failed in it (named to it in the file
# VETRA_RERUN_CASES, read by the tests' main), or whole when none could be named; a fault fails
# twice and fails the run, a case that passes the second time is named here as
# flaky, for hunting down, and the run goes on (exit 0). A lost click may be flaky, a crash is
# not: a program that a signal ended (a segfault, an abort; ctest's reason, the word of the
# shell that wrapped it, or a sanitizer's report of the signal) fails the run even when it
# passes when run again.
# A test is a whole program, so the cases that failed inside it are named from its output: a
# failed result (a parameterised case's, Prefix/Suite.Case/0, too) or a case the program ended
# in (a crash, a hang ctest killed). Its cases ran in a shuffled order: the seed is the first
# line of its output printed above, and GTEST_RANDOM_SEED=<seed> replays that order.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { sed -n '4p' "$0" >&2; exit 2; }
dir=$1
shift
jobs=${JOBS:-$(nproc)}

# ctest's own output keeps the reason of each failed test ("SEGFAULT", "Subprocess aborted").
console=$(mktemp)
rerun=$(mktemp)
trap 'rm -f "$console" "$rerun"' EXIT
if (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@") | tee "$console"; then exit 0; fi
failed=$(cat "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
cases=$(python3 "$here/scripts/test-outcome.py" names "$dir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
crashed=$(python3 "$here/scripts/test-outcome.py" crashed "$dir/Testing/Temporary/LastTest.log" "$console" 2>/dev/null || true)
echo "test: failed in $dir:"
echo "$cases" | sed 's/^/test:   /'
if [ -n "$crashed" ]; then
  echo "test: CRASHED: a signal ended these, which no second run excuses:"
  echo "$crashed" | sed 's/^/test: CRASHED:   /'
fi
echo "test: running what failed in $dir once more"
echo "$cases" | sed 's/ (.*$//' > "$rerun"
if (cd "$dir" && VETRA_RERUN_CASES="$rerun" ctest --rerun-failed --output-on-failure "$@"); then
  if [ -n "$crashed" ]; then
    echo "test: what failed passed when run again, but the crashes above fail the run"
    exit 1
  fi
  echo "test: FLAKY: these failed once and passed when run again:"
  echo "$failed" | sed 's/^/test: FLAKY:   /'
  echo "$cases" | sed 's/^/test: FLAKY:     /'
  exit 0
fi
exit 1
