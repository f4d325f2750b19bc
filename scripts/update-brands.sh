#!/usr/bin/env bash
# Copies the brand marks the kit shows from Simple Icons (CC0, npm package simple-icons) into
# Resources/Brand/<kind>.svg, filled with each brand's colour from the package's data, and
# records the package version and licence. Marks the package lacks (codex, grok, aider) are
# our own drawings in Resources/Brand and are left alone. Run:
#   scripts/update-brands.sh [path of an unpacked simple-icons package]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pkg=${1:-}
if [ -z "$pkg" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent simple-icons >/dev/null && tar xzf ./*.tgz)
  pkg="$tmp/package"
fi
out="$here/Resources/Brand"
mkdir -p "$out"
cp "$pkg/LICENSE.md" "$out/LICENSE-simple-icons.md"
python3 - "$pkg" "$out" <<'PY'
import json, re, sys
pkg, out = sys.argv[1], sys.argv[2]
# kind -> Simple Icons slug
marks = {
    "claude": "claude", "cursor": "cursor", "gemini": "googlegemini", "opencode": "opencode",
    "gmail": "gmail", "google": "google", "github": "github", "obsidian": "obsidian",
    "homeassistant": "homeassistant", "spotify": "spotify", "youtube": "youtube",
}
data = json.load(open(f"{pkg}/data/simple-icons.json"))
icons = data if isinstance(data, list) else data.get("icons", [])
def slug_of(icon):
    if "slug" in icon:
        return icon["slug"]
    return re.sub(r"[^a-z0-9]", "", icon["title"].lower())
hexes = {slug_of(i): i["hex"] for i in icons}
version = json.load(open(f"{pkg}/package.json"))["version"]
lines = [f"simple-icons {version} (CC0 1.0, LICENSE-simple-icons.md):"]
for kind, slug in marks.items():
    svg = open(f"{pkg}/icons/{slug}.svg").read()
    svg = svg.replace("<svg ", f'<svg fill="#{hexes[slug]}" ', 1)
    open(f"{out}/{kind}.svg", "w").write(svg + ("" if svg.endswith("\n") else "\n"))
    lines.append(f"  {kind}.svg <- icons/{slug}.svg")
lines.append("Drawn for this app (no outside source): codex.svg, grok.svg, aider.svg")
open(f"{out}/SOURCES.txt", "w").write("\n".join(lines) + "\n")
PY
for f in "$out"/*.svg; do echo "    <file>Brand/$(basename "$f")</file>"; done
