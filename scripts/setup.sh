#!/usr/bin/env bash
# Installs every Debian package Pindle needs, then configures and builds it.
#   scripts/setup.sh          install + build everything: the app, the tests, the benchmarks
#                             (Release-ish, build/), as scripts/test.sh asks for its passes
#   scripts/setup.sh --run    install + build only what runs (the app with the modules it opens
#                             on first use and its player, and the hook tool), with line tables
#                             for debug information, then start the app (headless when there is
#                             no display)
# Environment: BUILD_DIR (default build), BUILD_TYPE (default RelWithDebInfo),
#              VETRA_SANITIZE=1 for an ASan+UBSan build, VETRA_WERROR=1 to turn warnings into errors,
#              VETRA_DEBUG_INFO=full|lines|none for the amount of debug information (--run: lines),
#              VETRA_TEST_CASES_APART=ON to run each test case in a process of its own,
#              VETRA_SHARED_LIBS=1 to link the libraries as shared ones (much less disk).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

run=0
for arg in "$@"; do
  case "$arg" in
    --run) run=1 ;;
    *) echo "usage: scripts/setup.sh [--run]" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

mapfile -t wanted < <(grep -vE '^\s*(#|$)' scripts/packages.txt)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Lets a fresh clone in another folder reuse the compiler cache of an earlier build.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true

build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
cmake_args=(-S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type")
[ "${VETRA_SANITIZE:-0}" = 1 ] && cmake_args+=(-DVETRA_SANITIZE=ON)
[ "${VETRA_WERROR:-0}" = 1 ] && cmake_args+=(-DVETRA_WERROR=ON)
if [ "${VETRA_BENCHMARKS:-1}" = 0 ]; then cmake_args+=(-DVETRA_BENCHMARKS=OFF); else cmake_args+=(-DVETRA_BENCHMARKS=ON); fi
# Full debug information of a RelWithDebInfo build is most of its size; line tables are all a
# backtrace of the running app needs to name its functions, files and lines.
debug_info=${VETRA_DEBUG_INFO:-}
if [ "$run" = 1 ] && [ -z "$debug_info" ]; then debug_info=lines; fi
# Always passed: an earlier --run must not leave its choice in the cache for a whole build.
cmake_args+=(-DVETRA_DEBUG_INFO="$debug_info")
[ "${VETRA_SHARED_LIBS:-0}" = 1 ] && cmake_args+=(-DVETRA_SHARED_LIBS=ON)
[ -n "${VETRA_TEST_CASES_APART:-}" ] && cmake_args+=(-DVETRA_TEST_CASES_APART="$VETRA_TEST_CASES_APART")
cmake "${cmake_args[@]}" >/dev/null
if [ "$run" = 1 ]; then
  # What runs: the program (its modules and its player are built with it) and the hook tool.
  # The tests and the benchmarks, most of a whole build's disk and time, are the test
  # command's to build.
  cmake --build "$build_dir" --target VetraNative pindle-approve
else
  cmake --build "$build_dir"
fi

if [ "$run" = 1 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "setup: no display, starting headless (VETRA_HEADLESS=1)"
    export VETRA_HEADLESS=1 QT_QPA_PLATFORM=offscreen
  fi
  exec "$build_dir/Sources/VetraNative/pindle"
fi
