#!/usr/bin/env bash
# Starts the app again and again under each settings backend and desktop name and counts the
# starts that never reach the pill (no "launched" line within the limit).
#   [BUS=1] [APPS=n] [CASES="keyfile:GNOME ..."] [KEEP_STACKS=1] \
#   scripts/start-matrix.sh [program] [starts per case] [seconds per start]
# The program defaults to build/Sources/VetraNative/pindle; every start gets a home, data
# folder, runtime folder and approvals socket of its own, and runs offscreen.
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/Sources/VetraNative/pindle}"
rounds="${2:-20}"
limit="${3:-20}"
# BUS=1 runs the starts on a private session bus; without it they run with no bus at all.
if [ -n "${BUS:-}" ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$program" "$rounds" "$limit"
fi
[ -z "${BUS:-}" ] && unset DBUS_SESSION_BUS_ADDRESS
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }

# APPS=n adds n made-up desktop entries, so listing the apps takes a while, as on a desktop
# with many installed.
extra_data=""
if [ -n "${APPS:-}" ]; then
    extra_data="$(mktemp -d)"
    mkdir -p "$extra_data/applications"
    for ((a = 0; a < APPS; a++)); do
        printf '[Desktop Entry]\nType=Application\nName=Made Up %d\nGenericName=Tool %d\nExec=true\n' "$a" "$a" \
            >"$extra_data/applications/made-up-$a.desktop"
    done
    trap 'rm -rf "$extra_data"' EXIT
fi
cases="${CASES:-dconf:GNOME dconf:KDE dconf:XFCE dconf:none keyfile:GNOME keyfile:KDE keyfile:XFCE keyfile:none memory:GNOME memory:KDE memory:XFCE memory:none}"

hung_total=0
started_total=0
for case in $cases; do
        backend="${case%%:*}"
        desktop="${case##*:}"
        hung=0
        for ((i = 1; i <= rounds; i++)); do
            home="$(mktemp -d)"
            mkdir -p "$home/run" "$home/config" "$home/data"
            chmod 700 "$home/run"
            envs=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
                  XDG_RUNTIME_DIR="$home/run" VETRA_DATA_DIR="$home/vetra" VETRA_VAULT=memory
                  VETRA_LOG=1 VETRA_OFFSCREEN=1 QT_QPA_PLATFORM=offscreen PINDLE_APPROVE_SOCKET="$home/run/approve.sock"
                  GSETTINGS_BACKEND="$backend")
            [ -n "$extra_data" ] && envs+=(XDG_DATA_DIRS="$extra_data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}")
            [ "$desktop" != none ] && envs+=(XDG_CURRENT_DESKTOP="$desktop")
            env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP "${envs[@]}" \
                "$program" 2>"$home/log" >/dev/null &
            pid=$!
            reached=0
            for ((t = 0; t < limit * 10; t++)); do
                if grep -q '\[vetra\] launched' "$home/log" 2>/dev/null; then reached=1; break; fi
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            if [ "$reached" = 1 ]; then
                kill -TERM "$pid" 2>/dev/null
            else
                hung=$((hung + 1))
                [ -n "${KEEP_STACKS:-}" ] && gdb -p "$pid" -batch -ex "thread apply all bt" >"$home/stacks" 2>&1 &&
                    echo "  stacks of a hung start: $home/stacks"
                kill -KILL "$pid" 2>/dev/null
            fi
            wait "$pid" 2>/dev/null
            [ -z "${KEEP_STACKS:-}" ] && rm -rf "$home"
        done
        started_total=$((started_total + rounds))
        hung_total=$((hung_total + hung))
        printf '%-8s %-6s %2d of %2d starts reached the pill\n' "$backend" "$desktop" $((rounds - hung)) "$rounds"
done
echo "$((started_total - hung_total)) of $started_total starts reached the pill"
[ "$hung_total" = 0 ]
