#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, and runs every test.
# A second pass builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# the suite again (skip it with VETRA_SKIP_SANITIZE=1).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

VETRA_WERROR=1 BUILD_DIR=build scripts/setup.sh
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

if [ "${VETRA_SKIP_SANITIZE:-0}" != 1 ]; then
  VETRA_WERROR=1 VETRA_SANITIZE=1 BUILD_TYPE=Debug BUILD_DIR=build-asan scripts/setup.sh
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600 -LE nosanitize)
fi
