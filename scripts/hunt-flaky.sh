#!/usr/bin/env bash
# Looks for tests that fail now and then on a small machine. Two stages, both on the same few
# processors (two by default, as the smallest CI machine has):
#   1. the whole plain pass (ctest) RUNS times in a row;
#   2. each suspected case run REPEAT times in one process (--gtest_repeat, shuffled), in its
#      own test environment and wrapper (Xvfb, a private bus, ...), while a second process
#      keeps every one of those processors busy.
# A case counts as failed when its result line says so (a parameterised case's too), when the
# program crashed or was killed for hanging while it ran, or when the program ended in it; a
# program that failed with no such case (it exited non-zero after its cases passed, or before
# the first) counts under its own name. A run that leaves a process behind fails too: every
# run is started with a mark of its own in the environment, which the processes it starts
# inherit, and any still alive once the run has ended (after a grace of a few seconds for
# those already on their way out) is named, counted as a failure of that run and ended. A pass of stage 2 that goes on for longer than the
# time-out is killed, with whatever wrapper it runs in. Prints every case that failed at least
# once, how, the shuffle seed of each failing pass (GTEST_RANDOM_SEED=<seed> replays its
# order), and the runs' times; exits 1 when anything failed.
#
#   scripts/hunt-flaky.sh [--build DIR] [--cpus 0,1] [--runs N] [--repeat M] [--timeout S]
#                         [--every] [--no-load] [CASE ...]
#
# CASE is a test's name as ctest lists it, or a GoogleTest case (Suite.Case, Prefix/Suite.Case/0)
# of a program that runs whole; stage 2 takes those and what stage 1 saw fail, and with --every
# every test ctest lists, each run whole. --runs 0 skips stage 1, --repeat 0 stage 2. --timeout
# bounds one test of stage 1 and one pass of stage 2 (300 s); --no-load leaves the busy
# processes out of stage 2. The build folder must hold a finished plain build.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
outcome="$here/scripts/test-outcome.py"
build="$here/build"
cpus=0,1
runs=5
repeat=200
timeout=300
every=0
busy=1
cases=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd) || exit 2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --every) every=1; shift ;;
    --no-load) busy=0; shift ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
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
# By name: how often it failed, how, the seeds of the failing passes, and the ctest test it
# failed in (stage 2 runs that one).
declare -A failed=() how=() seeds=() program_of=()
unknown=0

# The processes still alive whose environment carries the mark: "pid command" lines.
marked() {
  local mark=$1 d pid
  for d in /proc/[0-9]*; do
    pid=${d#/proc/}
    [ "$pid" = "$$" ] && continue
    { tr '\0' '\n' <"$d/environ"; } 2>/dev/null | grep -qxF "HUNT_FLAKY_RUN=$mark" || continue
    # A zombie has ended already; its parent only has not collected it.
    [ "$({ sed -E 's/^.*\) (.).*$/\1/' "$d/stat"; } 2>/dev/null)" = Z ] && continue
    echo "$pid $({ tr '\0' ' ' <"$d/cmdline"; } 2>/dev/null | cut -c1-160)"
  done
}
leftover=0
declare -A left_by=()
# After a run marked `mark` (named `what`): the processes it left behind, each named and ended;
# counts the run as failed when there are any.
check_left() {
  local mark=$1 what=$2 found i pid line
  for i in $(seq 1 20); do
    found=$(marked "$mark")
    [ -z "$found" ] && return 0
    sleep 0.5
  done
  echo "  $what left $(wc -l <<<"$found") process(es) behind:"
  while IFS= read -r line; do
    echo "    $line"
    pid=${line%% *}
    kill -TERM "$pid" 2>/dev/null
  done <<<"$found"
  sleep 2
  while IFS= read -r line; do kill -KILL "${line%% *}" 2>/dev/null; done < <(marked "$mark")
  leftover=$((leftover + 1))
  left_by[$what]=$(( ${left_by[$what]:-0} + 1 ))
  return 1
}

# Takes the findings test-outcome.py prints; prints each and counts it.
record() {
  local tag kind name what seed program found=1
  while IFS=$'\t' read -r tag kind name what seed program; do
    [ "$tag" = finding ] || continue
    found=0
    failed[$name]=$(( ${failed[$name]:-0} + 1 ))
    case " ${how[$name]:-} " in *" $what;"*) ;; *) how[$name]="${how[$name]:-}$what; " ;; esac
    if [ "$seed" != - ] && [ "$(wc -w <<<"${seeds[$name]:-}")" -lt 5 ]; then
      seeds[$name]="${seeds[$name]:-}$seed "
    fi
    [ "$kind" = case ] && program_of[$name]=$program
    local where=""
    [ "$kind" = case ] && where=" in $program"
    [ "$seed" != - ] && where="$where, seed $seed"
    echo "  $kind $name: $what$where"
  done
  return $found
}

echo "hunt-flaky: processors $cpus, $runs whole runs, $repeat repeats of each suspected case"
for i in $(seq 1 "$runs"); do
  start=$(date +%s)
  log="$work/run$i.log"
  mark="$$-run$i-$RANDOM"
  (cd "$build" && HUNT_FLAKY_RUN=$mark taskset -c "$cpus" ctest -j "$ncpu" --timeout "$timeout" --output-on-failure >"$log" 2>&1)
  took=$(( $(date +%s) - start ))
  summary=$(grep -E 'tests passed|tests failed|No tests were found' "$log" | tail -n 1)
  echo "run $i: ${took} s: $summary"
  check_left "$mark" "run $i"
  if record < <(python3 "$outcome" ctest-log "$build/Testing/Temporary/LastTest.log" "$log"); then
    mkdir -p "$logs"
    cp "$log" "$logs/run$i.log"
    cp "$build/Testing/Temporary/LastTest.log" "$logs/run$i-tests.log"
  fi
done

# Stage 2 takes each name once: what was asked for, what stage 1 saw fail, and with --every
# every test.
(cd "$build" && ctest --show-only=json-v1) >"$work/tests.json"
if [ "$every" = 1 ]; then
  # Only GoogleTest programs repeat: a CMake script, or a test judged by what it prints or
  # expected to fail, is left to stage 1.
  mapfile -t listed < <(python3 - "$work/tests.json" <<'PY'
import json, os, sys
for t in json.load(open(sys.argv[1]))["tests"]:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    command = t.get("command") or []
    script = bool(command) and os.path.basename(command[0]) in ("cmake", "ctest") and "-P" in command
    judged = any(k in props for k in ("WILL_FAIL", "PASS_REGULAR_EXPRESSION", "FAIL_REGULAR_EXPRESSION"))
    print(("skip\t" if script or judged or props.get("DISABLED") else "take\t") + t["name"])
PY
)
  skipped=()
  for entry in "${listed[@]}"; do
    case "$entry" in
      take$'\t'*) cases+=("${entry#take$'\t'}") ;;
      *) skipped+=("${entry#skip$'\t'}") ;;
    esac
  done
  [ "${#skipped[@]}" -gt 0 ] && echo "hunt-flaky: no GoogleTest program, not repeated: ${skipped[*]}"
fi
for name in "${!failed[@]}"; do cases+=("$name"); done
mapfile -t cases < <(printf '%s\n' "${cases[@]}" | awk 'NF && !seen[$0]++')

if [ "$repeat" -gt 0 ] && [ "${#cases[@]}" -gt 0 ]; then
  # The load: one busy loop on each of the processors, a second process as stress would be.
  if [ "$busy" = 1 ]; then
    for cpu in ${cpus//,/ }; do
      taskset -c "$cpu" sh -c 'while :; do :; done' &
      load+=($!)
    done
  fi
  for name in "${cases[@]}"; do
    # The first line names the ctest test whose command runs the case, the rest is the command.
    if ! python3 - "$work/tests.json" "$name" "$here/Tests" "${program_of[$name]:-}" >"$work/cmd" <<'PY'
import json, os, re, shlex, sys
tests = json.load(open(sys.argv[1]))["tests"]
name, root, known = sys.argv[2], sys.argv[3], sys.argv[4]

def line(t, extra):
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    command = [a for a in (t.get("command") or []) if not (extra and a.startswith("--gtest_filter="))] + extra
    print(t["name"])
    print("cd " + shlex.quote(props.get("WORKING_DIRECTORY", ".")) + " && env " +
          " ".join(shlex.quote(e) for e in env) + " " + " ".join(shlex.quote(a) for a in command))
    sys.exit(0)

for t in tests:
    if t["name"] == name:
        line(t, [])
# A case seen failing inside a program runs in that program.
for t in tests:
    if known and t["name"] == known:
        line(t, ["--gtest_filter=" + name])
# A case of a program that runs whole: the program is named after the folder its source sits
# in (Tests/VetraCore/Mail -> VetraCoreMailTests), or the nearest folder above it whose
# CMakeLists.txt names a program. A parameterised case (Prefix/Suite.Case/0) or a typed one
# (Suite/0.Case) is written as Suite and Case in its source.
suite, _, case = name.partition(".")
parts = [p for p in suite.split("/") if not p.isdigit()]
suite, case = (parts[-1] if parts else suite), case.split("/")[0]
pattern = re.compile(r"(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*" + re.escape(suite) + r"\s*,\s*" +
                     re.escape(case) + r"\s*\)")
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
                        if any(os.path.basename(a) == program for a in t.get("command") or []):
                            line(t, ["--gtest_filter=" + name])
                here = os.path.dirname(here)
sys.exit(1)
PY
    then
      echo "hunt-flaky: no test named $name" >&2
      unknown=$((unknown + 1))
      continue
    fi
    program=$(head -n 1 "$work/cmd")
    command=$(tail -n +2 "$work/cmd")
    start=$(date +%s)
    mark="$$-repeat-$RANDOM$RANDOM"
    found=$(cd "$build" && HUNT_FLAKY_RUN=$mark python3 "$outcome" run --program "$program" --log "$work/repeat.log" \
      --timeout "$timeout" -- taskset -c "$cpus" bash -c "$command --gtest_repeat=$repeat --gtest_shuffle")
    took=$(( $(date +%s) - start ))
    check_left "$mark" "$name"
    IFS=$'\t' read -r _ ok bad finished began < <(grep '^tally' <<<"$found")
    echo "repeat: $name: ${ok:-0} passed, ${bad:-0} failed, ${finished:-0} of $repeat passes finished in ${took} s"
    if record <<<"$found"; then
      mkdir -p "$logs"
      cp "$work/repeat.log" "$logs/repeat-${name//\//_}.log"
      grep -m 3 -A 4 -E 'Failure$' "$work/repeat.log" | sed 's/^/    /'
    fi
  done
  stop_load
fi

echo
if [ "$leftover" -gt 0 ]; then
  echo "hunt-flaky: runs that left processes behind:"
  for what in "${!left_by[@]}"; do echo "  $what: ${left_by[$what]}"; done
fi
if [ "${#failed[@]}" -eq 0 ]; then
  [ "$leftover" -gt 0 ] && exit 1
  if [ "$unknown" -gt 0 ]; then
    echo "hunt-flaky: no case failed, but $unknown of the names asked for name no test"
    exit 2
  fi
  echo "hunt-flaky: no case failed"
  exit 0
fi
echo "hunt-flaky: cases that failed at least once:"
for name in "${!failed[@]}"; do
  line="  $name: ${failed[$name]} (${how[$name]%; }"
  [ -n "${program_of[$name]:-}" ] && line="$line; in ${program_of[$name]}"
  [ -n "${seeds[$name]:-}" ] && line="$line; seeds ${seeds[$name]% }"
  echo "$line)"
done
echo "hunt-flaky: the failed runs' output is in $logs"
exit 1
