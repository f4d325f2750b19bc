#!/usr/bin/env bash
# The hook tool's start-up cost beside a plain C program that reads its input and exits, in
# one hyperfine run (the two commands alternate, so load on the machine hits both alike).
# No app listens: the socket points into an empty folder, so the tool reads the event, finds
# nobody and exits, which is what an agent meets when the app is not running.
#
#   scripts/bench-hook-tool.sh [pindle-approve] [runs]
#
# Prints hyperfine's table and the tool's load list (readelf -d).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$here/build/Sources/VetraNative/pindle-approve}
runs=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/reader.c" <<'C'
#include <unistd.h>
int main(void) {
    char buf[65536];
    while (read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
C
cc -O2 -o "$work/reader" "$work/reader.c"

cat >"$work/event.json" <<'JSON'
{"session_id":"7f0c2a9e-3b61-4d8e-9a4f-2c1d5e6b7a80","transcript_path":"/home/user/.claude/projects/demo/7f0c2a9e.jsonl","cwd":"/home/user/src/demo","hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"cargo test --workspace","description":"Run the tests"}}
JSON

echo "load list of $tool:"
readelf -d "$tool" | grep NEEDED || true
ls -l "$tool"
# hyperfine 1.15 has no input option, and through a shell the shell's own start (taken off
# by estimate) is larger than what is measured. So both run under one small launcher that
# puts the event on standard input and execs the command: the same extra exec for both.
cat >"$work/feed.c" <<'C'
#include <fcntl.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) return 2;
    close(fd);
    execv(argv[2], argv + 2);
    return 127;
}
C
cc -O2 -o "$work/feed" "$work/feed.c"
export PINDLE_APPROVE_SOCKET="$work/none/approve.sock"
hyperfine -N --warmup 50 --runs "$runs" --export-json "$work/times.json" \
  -n "C reader" "$work/feed $work/event.json $work/reader" \
  -n "pindle-approve" "$work/feed $work/event.json $tool claude"
# Medians: a shared machine's outliers pull the means about.
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: r["median"] * 1000 for r in results}
for name, ms in median.items():
    print(f"median {name}: {ms:.3f} ms")
print(f"ratio: {median['pindle-approve'] / median['C reader']:.2f}")
PY

# hyperfine runs all of one command, then all of the other; on a shared machine the load can
# change between the two. perf stat in alternating rounds pairs them more closely.
if command -v perf >/dev/null; then
  rounds=${ROUNDS:-7}
  for ((i = 0; i < rounds; i++)); do
    for name in reader tool; do
      if [ $name = reader ]; then cmd=("$work/reader"); else cmd=("$tool" claude); fi
      perf stat -x, -e task-clock -r 100 "${cmd[@]}" <"$work/event.json" 2>"$work/stat" >/dev/null || true
      # The elapsed time is not in the CSV form; task-clock (CPU milliseconds) is.
      echo "$name $(cut -d, -f1 "$work/stat" | head -1)" >>"$work/rounds"
    done
  done
  python3 - "$work/rounds" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
by = {}
for name, ms in rows:
    by.setdefault(name, []).append(float(ms))
reader, tool = statistics.median(by["reader"]), statistics.median(by["tool"])
print(f"perf stat, alternating rounds, CPU time per run: C reader {reader:.3f} ms, pindle-approve {tool:.3f} ms, ratio {tool / reader:.2f}")
PY
fi
