#!/usr/bin/env bash
# Runs a command on a private X server with an EWMH window manager (openbox), then
# tears both down. Usage: with-xvfb.sh <command> [args...]
# The X server picks a free display itself (-displayfd), so runners started in parallel
# never share one.
set -u
work=$(mktemp -d)
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && grep -q . "$work/display" && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -dc '0-9' < "$work/display")
rm -rf "$work"
if [ -z "$number" ]; then
  echo "with-xvfb: the X server did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
wm=$!
# Give the window manager a moment to claim the screen (it sets _NET_SUPPORTING_WM_CHECK).
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
status=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
exit "$status"
