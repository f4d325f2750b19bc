#!/usr/bin/env bash
# Builds the fuzz targets with clang (a build of their own in build-fuzz/, beside the main
# build) and runs each for a short time, several at once. An input that crashes a target,
# breaks one of its checks or trips a sanitizer fails the run and is kept in
# build-fuzz/crashes/<target>/.
#   Fuzz/run.sh [seconds per target, default 20]
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (targets at once, default the
# number of cores), CLANG_CXX / CLANG_CC (default clang++-14 / clang-14).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-20}
build=${FUZZ_BUILD_DIR:-build-fuzz}
cxx=${CLANG_CXX:-clang++-14}
cc=${CLANG_CC:-clang-14}
# Each target runs for a set time on one core and nothing else runs beside them: a core left
# idle would only make a two-core machine run them one by one, twice as long.
jobs=${FUZZ_JOBS:-$(nproc)}

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx is not installed, skipping the fuzz targets"
  exit 0
fi

export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
cmake -S Fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$build"

mkdir -p "$build/crashes"
mapfile -t targets < <(cd "$build" && find . -maxdepth 1 -type f -executable -name 'fuzz-*' -printf '%f\n' | sort)
# The seeds: the files of Fuzz/Seeds/<name>/ and the test fixtures listed in
# Fuzz/Seeds/<name>.fixtures (paths from the repository's root, one a line).
run_one() {
  local target=$1 name=${1#fuzz-}
  local corpus="$build/corpus/$name" crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  [ -d "Fuzz/Seeds/$name" ] && cp -f Fuzz/Seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  if [ -f "Fuzz/Seeds/$name.fixtures" ]; then
    while IFS= read -r f; do
      [ -n "$f" ] && [ "${f#\#}" = "$f" ] && [ -f "$f" ] && cp -f "$f" "$corpus/fixture-$(basename "$f")"
    done < "Fuzz/Seeds/$name.fixtures"
  fi
  # Each target runs single-threaded; the sanitizers stop at the first report.
  if ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz: $name FAILED; input kept in $crashes/, log in $build/$name.log"
    tail -n 40 "$build/$name.log"
    return 1
  fi
}
export -f run_one
export build seconds

start=$(date +%s)
failed=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || failed=1
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at once, $(( $(date +%s) - start )) s"
exit "$failed"
