#!/usr/bin/env bash
# Copies the icons named in Resources/Icons/symbols.txt from the Tabler icon set (MIT,
# npm package @tabler/icons) into Resources/Icons/tabler/, with the set's licence, and
# prints the <file> lines for Resources/resources.qrc. Run after adding a symbol:
#   scripts/update-icons.sh [path of an unpacked @tabler/icons package]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pkg=${1:-}
if [ -z "$pkg" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent @tabler/icons >/dev/null && tar xzf ./*.tgz)
  pkg="$tmp/package"
fi
out="$here/Resources/Icons/tabler"
mkdir -p "$out/outline" "$out/filled"
cp "$pkg/LICENSE" "$out/LICENSE"
grep -vE '^\s*(#|$)' "$here/Resources/Icons/symbols.txt" | cut -f2 | sort -u | while read -r icon; do
  cp "$pkg/icons/$icon.svg" "$out/$icon.svg"
  echo "    <file>Icons/tabler/$icon.svg</file>"
done
