#!/usr/bin/env bash
# The start, idle and fold figures of this build beside an earlier one, in one run on the
# same cores, each with the minimal Qt pill beside it: exec to the first window
# (bench-start.sh), the collapsed pill idle with eight agent sessions and the RSS 20 s after
# a panel whose tabs were clicked through for a while folds (bench-app-load.py --use).
#
#   scripts/bench-before-after.sh BEFORE [app] [cores] [growth seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?an earlier build of the app to compare with}
app=${2:-$here/build/Sources/VetraNative/pindle}
cores=${3:-8-11}
growth=${4:-180}
pin=(taskset -c "$cores")
count() { readelf -d "$1" | grep -c NEEDED; }
echo "libraries listed at exec: app $(count "$app"), before $(count "$before")"
"${pin[@]}" bash "$here/scripts/bench-start.sh" "$app" :126 20 "$before"
for which in app before; do
  program=$app
  [[ $which == before ]] && program=$before
  echo "== $which: idle, collapsed"
  "${pin[@]}" python3 "$here/scripts/bench-app-load.py" --app "$program" --display :127 --phases collapsed --seconds 60
  echo "== $which: $growth s clicking through the open panel's tabs, then folded"
  "${pin[@]}" python3 "$here/scripts/bench-app-load.py" --app "$program" --display :128 --growth "$growth" --sample 60 --use
done
