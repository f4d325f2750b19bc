#!/usr/bin/env bash
# Exec to the first window on screen, the app beside a minimal Qt program that shows a pill,
# alternating, on an X server of its own: a small xcb watcher asks for the root window's
# structure events, starts the program and reports the first window mapped, then reads the
# top centre of the root window (what a monitor shows) until the first frame has changed it
# from the bare grey desktop. Medians of the runs. A second build of the app (an earlier
# one, say) given as `before` is timed in the same turns, each turn in another order.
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
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
// The top centre of the screen as the server shows it (the root window's contents, what a
// monitor shows with no compositor).
static uint8_t* strip(xcb_connection_t* c, xcb_window_t root, int x, int w, int h, int* len) {
    xcb_get_image_reply_t* r =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, 0, w, h, ~0u), NULL);
    if (!r) return NULL;
    *len = xcb_get_image_data_length(r);
    uint8_t* out = malloc(*len);
    memcpy(out, xcb_get_image_data(r), *len);
    free(r);
    return out;
}
int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t root = screen->root;
    // A grey desktop, so a black pill painted over it shows.
    uint32_t grey = 0x808080;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &grey);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const int w = 600, h = 60, x = screen->width_in_pixels / 2 - w / 2;
    int len = 0;
    uint8_t* before = strip(c, root, x, w, h, &len);
    if (!before) return 3;
    double t0 = now();
    pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1;
    xcb_generic_event_t* e;
    while ((e = xcb_wait_for_event(c))) {
        if ((e->response_type & ~0x80) == XCB_MAP_NOTIFY) {
            mapped = now() - t0;
            free(e);
            break;
        }
        free(e);
    }
    // The first frame: the strip changed in more than a few pixels from the bare desktop.
    double painted = -1;
    while (painted < 0 && now() - t0 < 10000) {
        int n = 0;
        uint8_t* seen = strip(c, root, x, w, h, &n);
        int changed = 0;
        for (int i = 0; seen && i + 3 < n && i + 3 < len; i += 4)
            if (memcmp(seen + i, before + i, 3) != 0) ++changed;
        if (changed > 200) painted = now() - t0;
        free(seen);
        if (painted < 0) usleep(250);
    }
    printf("%.1f %.1f\n", mapped, painted);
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
# Each turn starts from the next program of the last turn's order: the one started first in a
# turn reads about a millisecond slower, so no program keeps that place.
programs=("$app:app")
if [[ -n $before ]]; then programs+=("$before:before"); fi
programs+=("$work/pill:pill")
for ((i = 0; i < runs; i++)); do
  for ((k = 0; k < ${#programs[@]}; k++)); do
    entry=${programs[$(((i + k) % ${#programs[@]}))]}
    once "${entry%:*}" >>"$work/${entry##*:}.txt"
  done
done
median() { cut -d' ' -f"$2" "$1" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
range() { cut -d' ' -f"$2" "$1" | sort -n | awk 'NR==1{lo=$1} {hi=$1} END {print lo "-" hi}'; }
for col in 1 2; do
  what=$([[ $col = 1 ]] && echo "first window mapped" || echo "first frame on screen")
  line="exec to $what, median of $runs: app $(median "$work/app.txt" $col) ms ($(range "$work/app.txt" $col))"
  if [[ -n $before ]]; then line+=", before $(median "$work/before.txt" $col) ms ($(range "$work/before.txt" $col))"; fi
  echo "$line, minimal Qt pill $(median "$work/pill.txt" $col) ms ($(range "$work/pill.txt" $col))"
done

