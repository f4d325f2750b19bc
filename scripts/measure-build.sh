#!/usr/bin/env bash
# Times the plain CI pass of a clean clone, the way CI meets it: a fresh checkout of a
# commit, no compiler cache, restricted to a number of cores. Prints the configure,
# build and test times in seconds, and the number of build steps and tests.
#   scripts/measure-build.sh [--cores N] [--keep] [commit]
# Packages must already be installed (scripts/setup.sh does it). The clone goes to a
# temporary folder that is removed afterwards unless --keep is given.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=2
keep=0
commit=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) commit=$1; shift ;;
  esac
done
cpus=$(seq -s, 0 $((cores - 1)))
work=$(mktemp -d "${TMPDIR:-/tmp}/pindle-measure.XXXXXX")
cleanup() {
  if [ "$keep" = 1 ]; then
    echo "kept: $work (its checkout is a worktree: git worktree remove --force $work/src)"
  else
    # A worktree shares the repository's object store; drop its registration with the folder.
    git -C "$here" worktree remove --force "$work/src" >/dev/null 2>&1 || true
    rm -rf "$work"
  fi
}
trap cleanup EXIT

git -C "$here" worktree add --detach "$work/src" "$commit" >/dev/null 2>&1 \
  || git clone -q "$here" "$work/src"
git -C "$work/src" checkout -q "$commit" 2>/dev/null || true
cd "$work/src"

export CCACHE_DISABLE=1
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }

# The plain pass of the commit's own scripts/test.sh, with the debug information it asks for
# (commits before that switch built full).
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVETRA_WERROR=ON)
debug_info=$(grep -E 'BUILD_DIR=build scripts/setup.sh' scripts/test.sh | grep -Eo 'VETRA_DEBUG_INFO=[a-z]+' | head -1 | cut -d= -f2 || true)
[ -n "$debug_info" ] && args+=(-DVETRA_DEBUG_INFO="$debug_info")
# Commits whose plain pass leaves the benchmarks out below four cores.
if grep -q 'VETRA_BENCHMARKS=\$benchmarks' scripts/test.sh && [ "$cores" -lt 4 ]; then
  args+=(-DVETRA_BENCHMARKS=OFF)
fi
t0=$(now)
taskset -c "$cpus" cmake -S . -B build -G Ninja "${args[@]}" ${VETRA_MEASURE_CMAKE_ARGS:-} >"$work/configure.log" 2>&1
t1=$(now)
taskset -c "$cpus" cmake --build build -j "$cores" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
t2=$(now)
steps=$(grep -Eo '^\[[0-9]+/[0-9]+\]' "$work/build.log" | tail -1 | grep -Eo '[0-9]+\]' | tr -d ']')
set +e
(cd build && taskset -c "$cpus" ctest -j "$cores" --timeout 300 >"$work/test.log" 2>&1)
test_rc=$?
set -e
t3=$(now)
tests=$(grep -Eo 'out of [0-9]+' "$work/test.log" | tail -1 | grep -Eo '[0-9]+' || echo 0)

echo "cores:      $cores"
echo "commit:     $(git rev-parse --short HEAD)"
echo "settings:   ${args[*]}"
echo "configure:  $(elapsed "$t0" "$t1") s"
echo "build:      $(elapsed "$t1" "$t2") s ($steps steps)"
echo "test:       $(elapsed "$t2" "$t3") s ($tests tests, ctest exit $test_rc)"
echo "total:      $(elapsed "$t0" "$t3") s"
[ "$test_rc" = 0 ] || { grep -E 'Failed|\*\*\*' "$work/test.log" | head -20; exit "$test_rc"; }
