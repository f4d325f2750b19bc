#!/usr/bin/env bash
# Looks for tests that fail now and then on a small machine. Two stages, both on the same few
# processors (two by default, as the smallest CI machine has):
#   1. the whole plain pass (ctest) RUNS times in a row;
#   2. each suspected case run REPEAT times in one process (--gtest_repeat), in its own test
#      environment and wrapper (Xvfb, a private bus, ...), while a second process keeps every
#      one of those processors busy.
# Prints every case that failed at least once, with how often, and the runs' times.
#
#   scripts/hunt-flaky.sh [--build DIR] [--cpus 0,1] [--runs N] [--repeat M] [CASE ...]
#
# CASE is a test's name as ctest lists it, or a GoogleTest case (Suite.Case) of a program that
# runs whole; stage 2 takes those and the cases that stage 1 saw fail. --runs 0 skips stage 1,
# --repeat 0 stage 2. The build folder must hold a finished plain build.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
cpus=0,1
runs=5
repeat=200
cases=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "hunt-flaky: unknown option $1" >&2; exit 2 ;;
    *) cases+=("$1"); shift ;;
  esac
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "hunt-flaky: no tests in $build (build it first)" >&2; exit 2; }
ncpu=$(awk -F, '{print NF}' <<<"$cpus")
work=$(mktemp -d)
logs="$build/flaky-logs" # the output of every run that failed, kept for reading afterwards
rm -rf "$logs"
load=()
stop_load() {
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${load[@]}"; do wait "$pid" 2>/dev/null; done
  load=()
}
trap 'stop_load; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
declare -A failed=()

echo "hunt-flaky: processors $cpus, $runs whole runs, $repeat repeats of each suspected case"
for i in $(seq 1 "$runs"); do
  start=$(date +%s)
  log="$work/run$i.log"
  (cd "$build" && taskset -c "$cpus" ctest -j "$ncpu" --timeout 300 --output-on-failure >"$log" 2>&1)
  took=$(( $(date +%s) - start ))
  summary=$(grep -E 'tests passed|tests failed' "$log" | tail -n 1)
  echo "run $i: ${took} s: $summary"
  if grep -q 'The following tests FAILED' "$log"; then
    mkdir -p "$logs"
    cp "$log" "$logs/run$i.log"
    sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^/  ctest: /'
  fi
  # The cases themselves, whether ctest ran them apart or inside a whole program.
  while read -r name; do
    [ -n "$name" ] || continue
    failed[$name]=$(( ${failed[$name]:-0} + 1 ))
    echo "  failed: $name"
  done < <(grep -oE '^\[  FAILED  \] [A-Za-z0-9_/]+\.[A-Za-z0-9_/]+ \(' "$log" | sed -E 's/^\[  FAILED  \] ([^ ]+) .*/\1/' | sort -u)
done
for name in "${!failed[@]}"; do
  printf '%s\n' "${cases[@]}" | grep -qxF "$name" || cases+=("$name")
done

if [ "$repeat" -gt 0 ] && [ "${#cases[@]}" -gt 0 ]; then
  (cd "$build" && ctest --show-only=json-v1) >"$work/tests.json"
  # The load: one busy loop on each of the processors, a second process as stress would be.
  for cpu in ${cpus//,/ }; do
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    load+=($!)
  done
  for name in "${cases[@]}"; do
    if ! python3 - "$work/tests.json" "$name" "$here/Tests" >"$work/cmd" <<'PY'
import json, os, re, shlex, sys
tests = json.load(open(sys.argv[1]))["tests"]
name, root = sys.argv[2], sys.argv[3]

def line(t, extra):
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    command = [a for a in t["command"] if not (extra and a.startswith("--gtest_filter="))] + extra
    print("cd " + shlex.quote(props.get("WORKING_DIRECTORY", ".")) + " && env " +
          " ".join(shlex.quote(e) for e in env) + " " + " ".join(shlex.quote(a) for a in command))
    sys.exit(0)

for t in tests:
    if t["name"] == name:
        line(t, [])
# A case of a program that runs whole: the program is named after the folder its source sits
# in (Tests/VetraCore/Mail -> VetraCoreMailTests), or the nearest folder above it whose
# CMakeLists.txt names a program.
suite, _, case = name.partition(".")
pattern = re.compile(r"TEST(_F|_P)?\(\s*" + re.escape(suite) + r"\s*,\s*" + re.escape(case) + r"\s*\)")
for folder, _, files in os.walk(root):
    for f in files:
        if f.endswith(".cpp") and pattern.search(open(os.path.join(folder, f), errors="replace").read()):
            # The program is the one the nearest folder at or above the source names.
            here = folder
            while os.path.commonpath([here, root]) == root:
                cmake = os.path.join(here, "CMakeLists.txt")
                names = re.findall(r"vetra_test\(\s*NAME\s+(\S+)", open(cmake).read()) if os.path.exists(cmake) else []
                names.append(os.path.relpath(here, root).replace(os.sep, "") + "Tests")
                for program in names:
                    for t in tests:
                        if any(os.path.basename(a) == program for a in t["command"]):
                            line(t, ["--gtest_filter=" + name])
                here = os.path.dirname(here)
sys.exit(1)
PY
    then
      echo "hunt-flaky: no test named $name" >&2
      continue
    fi
    start=$(date +%s)
    taskset -c "$cpus" bash -c "$(cat "$work/cmd") --gtest_repeat=$repeat" >"$work/repeat.log" 2>&1
    took=$(( $(date +%s) - start ))
    bad=$(grep -cE '^\[  FAILED  \] [A-Za-z0-9_]+\.[A-Za-z0-9_]+ \(' "$work/repeat.log")
    ok=$(grep -cE '^\[       OK \] ' "$work/repeat.log")
    echo "repeat: $name: $ok passed, $bad failed of $repeat in ${took} s"
    if [ $((ok + bad)) -eq 0 ]; then
      # A case that never ran proves nothing: say so, and count it.
      echo "  the case never ran: $(tail -n 3 "$work/repeat.log" | tr '\n' ' ')"
      failed[$name]=$(( ${failed[$name]:-0} + 1 ))
      mkdir -p "$logs"
      cp "$work/repeat.log" "$logs/repeat-$name.log"
    fi
    if [ "$bad" -gt 0 ]; then
      failed[$name]=$(( ${failed[$name]:-0} + bad ))
      mkdir -p "$logs"
      cp "$work/repeat.log" "$logs/repeat-$name.log"
      grep -m 3 -A 4 -E 'Failure$' "$work/repeat.log" | sed 's/^/    /'
    fi
  done
  stop_load
fi

echo
if [ "${#failed[@]}" -eq 0 ]; then
  echo "hunt-flaky: no case failed"
else
  echo "hunt-flaky: cases that failed at least once:"
  for name in "${!failed[@]}"; do echo "  $name: ${failed[$name]}"; done
  echo "hunt-flaky: the failed runs' output is in $logs"
fi
