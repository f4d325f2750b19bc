# Sourced by the timing scripts: a scratch folder `work` that goes at exit with every process
# listed in `pids`, a store that skips the welcome, and an X server with openbox of its own.
work=$(mktemp -d)
pids=()
bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # The bus's document portal keeps its mount in the run folder until it has seen the bus go.
  for _ in $(seq 50); do grep -q " $work/" /proc/mounts || break; sleep 0.1; done
  rm -rf "$work"
}
trap bench_cleanup EXIT

# bench_store DIR: a data folder whose store says the welcome was seen.
bench_store() {
  mkdir -p "$1"
  printf '{"firstRunSeen": true, "whatsNewBuild": 1000000, "storeVersion": 2}\n' >"$1/vetra-store.json"
}

# bench_desktop DISPLAY: Xvfb at 1600x1000 and openbox on it.
bench_desktop() {
  Xvfb "$1" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1.5
  DISPLAY=$1 openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# bench_bus: a session bus of the run's own, as every desktop session has, in
# DBUS_SESSION_BUS_ADDRESS; without one the first use of the bus would start one through
# dbus-launch, a cost no desktop start pays.
bench_bus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  export DBUS_SESSION_BUS_ADDRESS
  pids+=("$(sed -n 2p <<<"$out")")
}
