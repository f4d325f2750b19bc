#!/usr/bin/env bash
# Fails when a README or docs/ARCHITECTURE.md names a file of the repository that is not
# there any more: a path (Sources/..., scripts/..., a path from the README's own folder)
# or a bare source file name (IslandView.cpp) that no tracked file carries.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t docs < <(git ls-files 'README.md' '*/README.md' 'docs/ARCHITECTURE.md')
tracked=$(git ls-files)
names=$(printf '%s\n' "$tracked" | sed 's|.*/||' | sort -u)
# Folders count too: a path may name one (Sources/VetraNative/Platform/).
folders=$(printf '%s\n' "$tracked" | sed -n 's|/[^/]*$||p' | awk -F/ '{p=""; for (i=1;i<=NF;i++) {p=(p==""?$i:p"/"$i); print p}}' | sort -u)

missing=0
for doc in "${docs[@]}"; do
  dir=$(dirname "$doc")
  # Words in backticks or plain text that look like a file: a path with a known top folder,
  # or a name with a source extension. Patterns (*, <...>) and web addresses are not files.
  while IFS= read -r word; do
    word=${word%%:*}
    word=${word%.}
    word=${word%/}
    case "$word" in *'*'*|*'<'*|*'{'*|*'$'*|*'~'*|http*|*'...'*|*'…'*) continue ;; esac
    if [[ "$word" == */* ]]; then
      found=0
      for base in "" "$dir/"; do
        candidate="$base$word"
        candidate=${candidate#./}
        # A path may leave out the extension (Notch/IslandView for its .h and .cpp) or name
        # a program built from a source of that name (Benchmarks/.../UsageSweepBench).
        if grep -qxF "$candidate" <<<"$tracked" || grep -qxF "$candidate" <<<"$folders" ||
           grep -qE "^$(sed 's/[][\.^$|?+(){}]/\\&/g' <<<"$candidate")\.[a-z]+$" <<<"$tracked"; then
          found=1; break
        fi
      done
    else
      found=0
      grep -qxF "$word" <<<"$names" && found=1
    fi
    if [ "$found" = 0 ]; then
      echo "$doc names $word, which is not in the repository"
      missing=1
    fi
  # A path under build/ is something the build makes, not a file of the repository.
  done < <(grep -oP '(?<![/\w.])((Sources|Tests|scripts|cmake|Benchmarks|Fuzz|Resources|docs|Tools)/[A-Za-z0-9_./+*-]+|[A-Za-z0-9_+*-]+\.(cpp|h|sh|cmake|py)(?!\w|\.\w))' "$doc" | sort -u)
done

# A note that something is not built yet names what is missing; once the code has it, the note
# is out of date. The sentence that holds the claim (up to its full stop, across lines) is
# read, and each name in backticks in it that the sources define or call fails the check.
stale=0
for doc in "${docs[@]}"; do
  while IFS=$'\t' read -r claim name; do
    [ -n "$name" ] || continue
    if git grep -qwF -- "${name##*/}" -- Sources; then
      echo "$doc says \"$claim\" of $name, which the sources have"
      stale=1
    fi
  done < <(perl -0777 -ne '
    s/\s+/ /g;
    while (/((?:not (?:built|wired|written|done) yet|not yet (?:built|wired|written))[^.]*\.)/gi) {
      my $s = $1; my $claim = substr($s, 0, 60);
      while ($s =~ /`([^`]+)`/g) { my $n = $1; $n =~ s/[(:].*//; $n =~ s/\s.*//; print "$claim\t$n\n" if length $n; }
    }' "$doc")
done

[ "$missing" = 0 ] && echo "docs: every file the READMEs name is there"
[ "$stale" = 0 ] && echo "docs: no note calls something not built yet that the sources have"
[ "$missing" = 0 ] && [ "$stale" = 0 ]
