#!/bin/sh
# Runs a command with Evolution Data Server on a private session bus in a temporary home: the
# first calendar call starts the service through bus activation, the one kind of service the
# bus (with-bus.sh) is given leave to start. The bus daemon starts the
# service with its own environment, so the home is set before the bus exists. Afterwards the
# service's processes (found by their bus names) are ended and the home is removed.
# In the sanitizer build, the client libraries' own lifetime allocations are not ours to report.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-eds.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
services="org.gnome.evolution.dataserver.Sources5 org.gnome.evolution.dataserver.Calendar8
    org.gnome.evolution.dataserver.AddressBook10 org.gnome.evolution.dataserver.UserPrompter0 ca.desrt.dconf"
if [ -z "${VETRA_EDS_BUS:-}" ]; then
    home=$(mktemp -d)
    export HOME="$home"
    export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    # shellcheck disable=SC2046 # one --service NAME pair a service
    VETRA_EDS_BUS=1 "$(dirname "$0")/with-bus.sh" $(for name in $services; do echo --service "$name"; done) -- "$0" "$@"
    status=$?
    rm -rf "$home"
    exit $status
fi
"$@"
status=$?
pids=
for name in $services; do
    pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '/uint32/ {print $2}')
    [ -n "$pid" ] && pids="$pids $pid"
done
for pid in $pids; do kill "$pid" 2>/dev/null; done
for _ in $(seq 1 100); do
    alive=
    for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.05
done
exit $status
