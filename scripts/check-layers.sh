#!/usr/bin/env bash
# Fails when a source includes a folder that stands above its own. The app's folders stand
# in the order below, bottom first; folders on one line are peers and include none of each
# other. A folder the order does not name yet stands with the features just below the
# panel. The core (Sources/VetraCore) stands below the whole app and includes none of it;
# the core's Support is its floor and includes no other folder of the core. The desktop's
# buses are Platform's alone: a D-Bus header included anywhere else fails too.
set -euo pipefail
cd "$(dirname "$0")/.."

levels=(
  "Support"
  "Platform"
  "Layers Theme"
  "Calls Connections Sessions System Terminal"
  "Bots Day GitHub Live Mail Mascot Notes Shelf Time Usage"
  "Shell Wellbeing"
  "Approve Music"
  "(new)"
  "Panel"
  "Notch"
  "Presence Setup"
  "App"
)

bad=0
# One line per include: the including file, then the included path.
git grep --untracked -nE '^\s*#\s*include\s+"Vetra(Core|Native)/' -- Sources/VetraCore Sources/VetraNative |
  sed -E 's|^([^:]+):[0-9]+:[^"]*"([^"]+)".*$|\1 \2|' |
  awk -v order="$(printf '%s\n' "${levels[@]}")" '
    BEGIN {
      n = split(order, rows, "\n")
      for (i = 1; i <= n; i++) {
        m = split(rows[i], names, " ")
        for (j = 1; j <= m; j++) if (names[j] == "(new)") unplaced = i; else level[names[j]] = i
      }
    }
    function rank(folder) { return (folder in level) ? level[folder] : unplaced }
    {
      split($1, from, "/"); split($2, to, "/")
      if (length(to) < 3) next
      if (from[2] == "VetraCore" && to[1] == "VetraNative") {
        print $1 " includes " $2 ": the core never includes the app"; bad = 1
      } else if (from[2] == "VetraCore" && to[1] == "VetraCore") {
        if (from[3] == "Support" && to[2] != "Support") {
          print $1 " includes " $2 ": the core'"'"'s Support includes no other folder"; bad = 1
        }
      } else if (from[2] == "VetraNative" && to[1] == "VetraNative" && from[3] != to[2]) {
        if (rank(to[2]) >= rank(from[3])) {
          print $1 " includes " $2 ": " to[2] " does not stand below " from[3]; bad = 1
        }
      }
    }
    END { exit bad }' || bad=1

bus=$(git grep --untracked -nE '^\s*#\s*include\s+<(QDBus|QtDBus|QCoroDBus)' -- Sources ':!Sources/VetraNative/Platform' || true)
if [ -n "$bus" ]; then
  printf '%s\n' "$bus" | sed 's/$/: D-Bus is reached through Sources\/VetraNative\/Platform only/'
  bad=1
fi

[ "$bad" = 0 ] && echo "layers: every include runs down, and only Platform speaks D-Bus"
exit "$bad"
