#!/usr/bin/env bash
# Runs a command on a private X server with an EWMH window manager (openbox, or the one
# VETRA_TEST_WM names), and on a private session bus where none is given, then tears them down.
# Usage: with-xvfb.sh <command> [args...]
# The X server picks a free display itself (-displayfd), so runners started in parallel
# never share one.
set -u
# A session bus of the run's own (with-bus.sh: it starts none of the machine's services),
# unless the caller chose one. Without it, libdbus in every
# program here that touches D-Bus starts a bus through X11 autolaunch: it forks from a
# threaded process and frees memory in the child, which under the sanitizer's allocator can
# spin for good (seen with the web player), and the daemons it starts outlive the run.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec "$(dirname "$0")/with-bus.sh" "$0" "$@"
fi
work=$(mktemp -d)
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
# Bounds are a minute each: on a loaded two-core machine a server can be slow to come up,
# and a test that starts before it answers fails for the wrong reason.
for _ in $(seq 1 1200); do
  [ -s "$work/display" ] && grep -q . "$work/display" && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -dc '0-9' < "$work/display")
rm -rf "$work"
if [ -z "$number" ]; then
  echo "with-xvfb: the X server (Xvfb) did not start within 60 s" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# The display's name can come a moment before a client gets in.
answered=0
for _ in $(seq 1 1200); do
  xprop -root >/dev/null 2>&1 && answered=1 && break
  sleep 0.05
done
if [ "$answered" != 1 ]; then
  echo "with-xvfb: the X server on $DISPLAY did not answer a client within 60 s" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
# On a loaded machine openbox now and then fails to open the display and quits, and tests
# that need a window manager (raising, docks, a tray) would wait in vain: start it until it
# claims the screen (it sets _NET_SUPPORTING_WM_CHECK).
# VETRA_TEST_WM may carry the manager's arguments after its name.
read -r -a manager <<<"${VETRA_TEST_WM:-openbox}"
claimed=0
for _ in 1 2 3 4 5; do
  "${manager[@]}" >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 1 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      claimed=1
      break
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  [ "$claimed" = 1 ] && break
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
done
if [ "$claimed" != 1 ]; then
  echo "with-xvfb: the window manager (${manager[*]}) did not take the screen in five tries" >&2
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  exit 1
fi
# A test that stands for a window manager slow to answer pauses this one by its pid.
export VETRA_TEST_WM_PID="$wm"
"$@"
status=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
exit "$status"
