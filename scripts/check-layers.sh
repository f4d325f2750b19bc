#!/usr/bin/env bash
# Fails when a source includes a folder that stands above its own. The app's folders stand
# in the order below, bottom first; folders on one line are peers and include none of each
# other. A folder the order does not name yet stands with the features just below the
# panel. A feature's views (<Feature>/Views) stand just above the panel, whose kit and tile
# frame they draw with: the feature's service below never includes them, and the views of two
# features include none of each other. The core (Sources/VetraCore) stands below the whole app and includes none of it;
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
  "Summary"
  "(new)"
  "Voice"
  "Panel"
  "(views)"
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
        for (j = 1; j <= m; j++) {
          if (names[j] == "(new)") unplaced = i
          else if (names[j] == "(views)") views = i
          else level[names[j]] = i
        }
      }
    }
    function rank(folder) {
      if (folder ~ /\/Views$/) return views
      return (folder in level) ? level[folder] : unplaced
    }
    {
      split($1, from, "/"); split($2, to, "/")
      if (length(to) < 3) next
      if (from[2] == "VetraCore" && to[1] == "VetraNative") {
        print $1 " includes " $2 ": the core never includes the app"; bad = 1
      } else if (from[2] == "VetraCore" && to[1] == "VetraCore") {
        if (from[3] == "Support" && to[2] != "Support") {
          print $1 " includes " $2 ": the core'"'"'s Support includes no other folder"; bad = 1
        }
      } else if (from[2] == "VetraNative" && to[1] == "VetraNative") {
        # The views of a feature are a folder of their own in the order.
        here = from[3]; if (length(from) > 4 && from[4] == "Views") here = here "/Views"
        there = to[2]; if (length(to) > 3 && to[3] == "Views") there = there "/Views"
        if (here != there && rank(there) >= rank(here)) {
          print $1 " includes " $2 ": " there " does not stand below " here; bad = 1
        }
      }
    }
    END { exit bad }' || bad=1

# A feature's wiring into the app lives in its own folder, as <Feature>/<Feature>Wiring, and
# the start-up's Boot folder keeps no starter of a feature that has one.
seen=""
while IFS= read -r wiring; do
  [ -n "$wiring" ] || continue
  name=$(basename "$wiring")
  feature=${name%Wiring.*}
  if [ "$(dirname "$wiring")" != "Sources/VetraNative/$feature" ]; then
    echo "$wiring: the wiring of $feature lives in Sources/VetraNative/$feature/"; bad=1
  fi
  # Each feature's Boot files are looked for once, whichever of its wiring files comes first.
  case " $seen " in *" $feature "*) continue ;; esac
  seen="$seen $feature"
  for boot in "Sources/VetraNative/App/Boot/${feature}Boot.h" "Sources/VetraNative/App/Boot/${feature}Boot.cpp"; do
    if [ -e "$boot" ]; then
      echo "$boot: $feature is wired from Sources/VetraNative/$feature/${feature}Wiring"; bad=1
    fi
  done
done < <(git ls-files --cached --others --exclude-standard -- Sources/VetraNative | grep -E '/[A-Z][A-Za-z]*Wiring\.(h|cpp)$' || true)

bus=$(git grep --untracked -nE '^\s*#\s*include\s+<(QDBus|QtDBus|QCoroDBus)' -- Sources ':!Sources/VetraNative/Platform' || true)
if [ -n "$bus" ]; then
  printf '%s\n' "$bus" | sed 's/$/: D-Bus is reached through Sources\/VetraNative\/Platform only/'
  bad=1
fi

[ "$bad" = 0 ] && echo "layers: every include runs down, only Platform speaks D-Bus, and each feature's wiring is in its folder"
exit "$bad"
