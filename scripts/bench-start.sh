#!/usr/bin/env bash
# Exec to the first window on screen, the app beside a minimal Qt program that shows a pill,
# alternating, on an X server of its own: a small xcb watcher asks for the root window's
# structure events, starts the program and reports the first window mapped (the pill; the
# first paint follows the map). Medians of the runs. A second build of the app (an earlier
# one, say) given as `before` is timed in the same turns.
#
#   scripts/bench-start.sh [app] [display] [runs] [before]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$here/build/Sources/VetraNative/pindle}
display=${2:-:165}
runs=${3:-10}
before=${4:-}
# shellcheck source=scripts/bench-desktop.sh
. "$here/scripts/bench-desktop.sh"
mkdir -p "$work/home" "$work/data" "$work/run"
chmod 700 "$work/run"
bench_store "$work/data"
bench_desktop "$display"
bench_bus

cat >"$work/watch.c" <<'C'
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 2;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    double t0 = now();
    pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    xcb_generic_event_t* e;
    while ((e = xcb_wait_for_event(c))) {
        if ((e->response_type & ~0x80) == XCB_MAP_NOTIFY) {
            printf("%.1f\n", now() - t0);
            free(e);
            break;
        }
        free(e);
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return 0;
}
C
cc -O2 -o "$work/watch" "$work/watch.c" -lxcb

# shellcheck disable=SC2046
g++ -std=c++17 -O2 -fPIC "$here/scripts/bench-reference-pill.cpp" -o "$work/pill" $(pkg-config --cflags --libs Qt6Widgets)

once() {
  env DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    VETRA_DATA_DIR="$work/data" PINDLE_APPROVE_SOCKET="$work/run/approve.sock" \
    VETRA_CLAUDE_HOME="$work/home/.claude" "$work/watch" "$@" 2>/dev/null
  sleep 1
}
: >"$work/app.txt"
: >"$work/before.txt"
: >"$work/pill.txt"
for ((i = 0; i < runs; i++)); do
  once "$app" >>"$work/app.txt"
  if [[ -n $before ]]; then once "$before" >>"$work/before.txt"; fi
  once "$work/pill" >>"$work/pill.txt"
done
median() { sort -n "$1" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
range() { sort -n "$1" | awk 'NR==1{lo=$1} {hi=$1} END {print lo "-" hi}'; }
line="exec to first window, median of $runs: app $(median "$work/app.txt") ms ($(range "$work/app.txt"))"
if [[ -n $before ]]; then line+=", before $(median "$work/before.txt") ms ($(range "$work/before.txt"))"; fi
echo "$line, minimal Qt pill $(median "$work/pill.txt") ms ($(range "$work/pill.txt"))"

