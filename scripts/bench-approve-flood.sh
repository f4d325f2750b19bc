#!/usr/bin/env bash
# The app under a flood of approval-socket clients that connect, say nothing and come back
# as soon as they are hung up on, beside the same app with nothing at its socket, in one run.
# The app runs on a private X server with openbox, with a descriptor limit of 256 and its log
# on. For each window of SECONDS it prints the app's CPU (user and system time over wall
# time), the log lines it wrote and how many of them speak of the crowd; in the flood's
# window a real request goes through the hook tool, its card's Approve is clicked where the
# screen shows it, and the tool's answer is printed.
#
#   scripts/bench-approve-flood.sh [build folder] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-30}
app=$build/Sources/VetraNative/pindle
tool=$build/Sources/VetraNative/pindle-approve
shot=$build/Tests/vetra-root-shot
for f in "$app" "$tool" "$shot"; do
  [ -x "$f" ] || { echo "missing $f (build pindle and vetra-root-shot)" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/flood.c" <<'C'
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
/* flood PATH N: N connections that never speak, each made again once hung up on. */
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int n = atoi(argv[2]);
    struct sockaddr_un addr = {0};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
    struct pollfd* fds = calloc((size_t)n, sizeof *fds);
    for (int i = 0; i < n; ++i) fds[i].fd = -1;
    for (;;) {
        for (int i = 0; i < n; ++i) {
            if (fds[i].fd >= 0) continue;
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0 && errno != EINPROGRESS) {
                close(fd);
                continue;
            }
            fds[i].fd = fd;
            fds[i].events = POLLIN;
        }
        if (poll(fds, (nfds_t)n, 1) < 0 && errno != EINTR) return 1;
        for (int i = 0; i < n; ++i)
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
    }
}
C
cc -O2 -o "$work/flood" "$work/flood.c"

# A private X server and window manager.
Xvfb -displayfd 5 -screen 0 1600x900x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 1200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
for _ in $(seq 1 1200); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

mkdir -p "$work/home" "$work/data" "$work/run"
chmod 700 "$work/run"
sock=$work/run/approve.sock
(
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
  export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run VETRA_DATA_DIR=$work/data
  export PINDLE_APPROVE_SOCKET=$sock VETRA_NO_WELCOME=1 VETRA_LOG=1 QT_QPA_PLATFORM=xcb
  ulimit -n 256
  exec "$app" >"$work/app.log" 2>&1
) &
apppid=$!
pids+=($apppid)
for _ in $(seq 1 600); do [ -S "$sock" ] && grep -q 'launched' "$work/app.log" 2>/dev/null && break; sleep 0.1; done
[ -S "$sock" ] || { echo "the app never listened at $sock" >&2; exit 1; }
sleep 3 # the start's own work is over

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$apppid/stat"; }
measure() { # label
  local c0 l0 t0 c1 l1 t1 crowd
  c0=$(cpu); l0=$(wc -l <"$work/app.log"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu); l1=$(wc -l <"$work/app.log"); t1=$(date +%s.%N)
  crowd=$(tail -n +"$((l0 + 1))" "$work/app.log" | head -n "$((l1 - l0))" | grep -c 'approve: too many' || true)
  awk -v label="$1" -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v lines="$((l1 - l0))" -v crowd="$crowd" \
    'BEGIN { printf "%-12s cpu %5.1f%% of a core   log lines %7d   about the crowd %7d\n", label, 100 * c / hz / (t1 - t0), lines, crowd }'
}

# Where the card's Approve is on the screen: the white capsule under the pill, found in the
# framebuffer (rows holding a run of white at least 30 pixels long).
approve_at() {
  "$shot" "$work/top.png" 0 0 1600 260 || return 1
  convert "$work/top.png" ppm:- >"$work/top.ppm" 2>/dev/null || return 1
  python3 - "$work/top.ppm" <<'PY'
import sys
raw = open(sys.argv[1], 'rb').read()
# P6 header: magic, width, height, maximum, each followed by white space.
fields, at = [], 0
while len(fields) < 4:
    while raw[at:at + 1].isspace():
        at += 1
    start = at
    while not raw[at:at + 1].isspace():
        at += 1
    fields.append(raw[start:at])
data = raw[at + 1:]
w, h = int(fields[1]), int(fields[2])
rows = []
for y in range(h):
    run = 0
    for x in range(w):
        i = (y * w + x) * 3
        if min(data[i], data[i + 1], data[i + 2]) >= 235:
            run += 1
            if run == 30:
                rows.append((y, x - 29))
        else:
            run = 0
if len(rows) < 8:
    sys.exit(1)
y = sum(r[0] for r in rows) // len(rows)
x = min(r[1] for r in rows) + 20
print(x, y)
PY
}

measure "app alone"

"$work/flood" "$sock" 2000 &
pids+=($!)
(
  sleep 5
  printf '%s' '{"tool_name":"Bash","tool_input":{"command":"npm test"},"cwd":"/home/me/shop","session_id":"real"}' >"$work/hook.json"
  PINDLE_APPROVE_SOCKET=$sock "$tool" claude <"$work/hook.json" >"$work/answer.txt" 2>&1 &
  t=$!
  start=$(date +%s.%N)
  for _ in $(seq 1 200); do
    sleep 0.25
    if at=$(approve_at); then
      sleep 1 # the buttons take answers half a second after the card comes
      at=$(approve_at) || continue
      # shellcheck disable=SC2086
      xdotool mousemove $at click 1
      break
    fi
  done
  wait "$t" || true
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f\n", e - s }' >"$work/answer.time"
) &
asker=$!
measure "flood"
wait "$asker" || true
echo "real request through the flood: $(cat "$work/answer.txt" 2>/dev/null || echo none) after $(cat "$work/answer.time" 2>/dev/null || echo '?') s"
