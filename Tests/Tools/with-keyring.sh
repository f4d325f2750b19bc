#!/bin/sh
# Runs a command with an unlocked gnome-keyring Secret Service on a session bus of its own
# (with-bus.sh), which may start the keyring's prompt (a new keyring's password, an unlock) and
# nothing else of the machine's. The keyring lives in a temporary home; the daemon and the
# home are removed afterwards.
if [ -z "${VETRA_KEYRING_BUS:-}" ]; then
  VETRA_KEYRING_BUS=1 exec "$(dirname "$0")/with-bus.sh" --service org.gnome.keyring.SystemPrompter \
    --service org.gnome.keyring.PrivatePrompter -- "$0" "$@"
fi
# A keyring a case starts inside this one gets a bus of its own again.
unset VETRA_KEYRING_BUS
home=$(mktemp -d)
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
trap 'kill $daemon 2>/dev/null; wait $daemon 2>/dev/null; rm -rf "$home"' EXIT
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    i=$((i + 1))
    # A loaded machine can take many seconds to start the daemon: wait up to a minute.
    if [ $i -gt 1200 ]; then
        echo "with-keyring: the Secret Service (gnome-keyring-daemon) did not take its bus name within 60 s" >&2
        exit 1
    fi
    sleep 0.05
done
"$@"
status=$?
exit $status
