#!/usr/bin/env bash
# How long the app takes to quit, beside a minimal Qt program, each on a private session bus
# (where the desktop's services start on demand, the Secret Service among them) and an X
# server of its own. Quit from the tray and SIGTERM both end in the application's quit.
#
#   scripts/bench-quit.sh [app] [display] [runs]
#
# QUIT_HOME and QUIT_RUNTIME name a home and a runtime folder to use instead of fresh ones: a
# keyring whose Secret Service is slow to answer (one left locked, or a runtime folder an
# earlier keyring daemon left behind) holds keyring reads in flight at quit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$here/build/Sources/VetraNative/pindle}
display=${2:-:164}
runs=${3:-3}
# shellcheck source=scripts/bench-desktop.sh
. "$here/scripts/bench-desktop.sh"
home=${QUIT_HOME:-$work/home}
runtime=${QUIT_RUNTIME:-$work/run}
mkdir -p "$home" "$work/data" "$runtime"
chmod 700 "$runtime"
bench_store "$work/data"
bench_desktop "$display"

# shellcheck disable=SC2046
g++ -std=c++17 -O2 -fPIC "$here/scripts/bench-reference-pill.cpp" -o "$work/pill" $(pkg-config --cflags --libs Qt6Widgets)

# Started, left 8 s to settle, sent SIGTERM; the time until it has exited.
cat >"$work/once.sh" <<'SH'
"$@" >/dev/null 2>&1 &
p=$!
sleep 8
t0=$(date +%s%N)
kill -TERM "$p"
wait "$p" || true
echo $(( ($(date +%s%N) - t0) / 1000000 ))
SH
run() {
  env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$runtime" \
    VETRA_DATA_DIR="$work/data" PINDLE_APPROVE_SOCKET="$runtime/approve.sock" \
    VETRA_CLAUDE_HOME="$home/.claude" dbus-run-session -- bash "$work/once.sh" "$@" 2>/dev/null
}
for ((i = 0; i < runs; i++)); do
  echo "app quit: $(run "$app") ms; minimal Qt program: $(run "$work/pill") ms"
done
