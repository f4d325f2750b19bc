#!/usr/bin/env bash
# Runs a command on a session bus of its own that starts nothing of the machine's: its
# configuration (session-bus.conf) names no service folder of the system, so a desktop
# portal, a keyring or a calendar store installed here never answers a name the command asks
# for. A test that means to start one desktop service by its name (the calendar store) names
# it with --service: that service's file, and no other, is taken from the system's folders.
# The bus, and whatever it started, ends with the command.
# Usage: with-bus.sh [--service NAME]... [--] command [args...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${VETRA_TEST_BUS_INSIDE:-}" ]; then
  # Inside the bus: a wrapper started by the command makes a bus of its own again.
  unset VETRA_TEST_BUS_INSIDE
  # Run as a child, so that a signal that ends the command is named here ("Segmentation
  # fault") and reaches the caller as the command's status.
  "$@"
  status=$?
  exit "$status"
fi
services=()
while [ $# -gt 0 ]; do
  case "$1" in
    --service) services+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { sed -n '8p' "$0" >&2; exit 2; }
config="$here/session-bus.conf"
work=
if [ "${#services[@]}" -gt 0 ]; then
  work=$(mktemp -d)
  mkdir "$work/services"
  for name in "${services[@]}"; do
    for dir in /usr/local/share/dbus-1/services /usr/share/dbus-1/services; do
      if [ -f "$dir/$name.service" ]; then
        cp "$dir/$name.service" "$work/services/"
        break
      fi
    done
  done
  printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
    "<busconfig><include>$config</include><servicedir>$work/services</servicedir></busconfig>" >"$work/bus.conf"
  config="$work/bus.conf"
fi
VETRA_TEST_BUS_INSIDE=1 dbus-run-session --config-file="$config" -- bash "$0" "$@"
status=$?
[ -n "$work" ] && rm -rf "$work"
exit "$status"
