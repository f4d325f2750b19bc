#!/usr/bin/env bash
# Runs the usage sweep benchmark and the peer tool ccusage side by side over one generated
# Claude Code projects folder, and compares wall time, peak memory, the cost of an update
# and the daily token totals per model.
#
#   Benchmarks/VetraCore/Usage/compare-ccusage.sh <build dir> [work folder] [runs]
#
# The work folder (default: a new temporary folder) receives the generated projects (a heavy
# user's ten days: 480,000 replies in about 1.2 GB, 300 transcripts) and an npm install of
# ccusage 20.0.24 with its native Linux binary; nothing is written inside the repository.
# Both tools run with TZ=UTC so their days agree, and ccusage with a private HOME and
# CLAUDE_CONFIG_DIR so it reads only this folder. CPUS (a taskset list, e.g. 8-11) pins both
# to the same cores; the two run in turn, run after run.
set -euo pipefail

build=${1:?usage: compare-ccusage.sh <build dir> [work folder] [runs]}
work=${2:-$(mktemp -d -t usage-bench.XXXXXX)}
runs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
ours=$(cd "$build" && pwd)/Benchmarks/UsageSweepBench
[ -x "$ours" ] || { echo "no $ours: build the UsageSweepBench target first" >&2; exit 1; }

mkdir -p "$work/claude" "$work/home" "$work/peer"
if [ ! -d "$work/claude/projects" ]; then
  python3 "$here/make-projects.py" "$work/claude/projects" --files 300 --replies 480000 --days 10 --text-scale 0.115
fi
if [ ! -x "$work/peer/node_modules/@ccusage/ccusage-linux-x64/bin/ccusage" ]; then
  (cd "$work/peer" && npm init -y >/dev/null && npm install --no-audit --no-fund ccusage@20.0.24 @ccusage/ccusage-linux-x64@20.0.24 >/dev/null)
  chmod +x "$work/peer/node_modules/@ccusage/ccusage-linux-x64/bin/ccusage"
fi
peer="$work/peer/node_modules/@ccusage/ccusage-linux-x64/bin/ccusage"

# Warm the page cache so both tools read from memory.
cat "$work"/claude/projects/*/*.jsonl >/dev/null

export TZ=UTC
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
for i in $(seq "$runs"); do
  /usr/bin/time -v "${pin[@]}" "$ours" "$work/claude/projects" >"$work/ours-$i.json" 2>"$work/ours-$i.time"
  HOME="$work/home" CLAUDE_CONFIG_DIR="$work/claude" /usr/bin/time -v "${pin[@]}" "$peer" daily --json --offline \
    >"$work/peer-$i.json" 2>"$work/peer-$i.time"
done

python3 - "$work" "$runs" <<'EOF'
import json, re, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])

def timing(path):
    text = open(path).read()
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1)
    parts = [float(p) for p in wall.split(":")]
    secs = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return secs * 1000, peak

ours = [json.load(open(f"{work}/ours-{i}.json")) for i in range(1, runs + 1)]
ours_t = [timing(f"{work}/ours-{i}.time") for i in range(1, runs + 1)]
peer_t = [timing(f"{work}/peer-{i}.time") for i in range(1, runs + 1)]
med = statistics.median
o_wall, o_peak = med(t[0] for t in ours_t), med(t[1] for t in ours_t)
p_wall, p_peak = med(t[0] for t in peer_t), med(t[1] for t in peer_t)
result = {
    "runs": runs,
    "ours": {"processWallMs": round(o_wall), "processPeakMB": round(o_peak / 1024, 1),
             "firstSweepAndReportMs": round(med(o["firstSweepAndReportMs"] for o in ours), 1),
             "updateAfterOneRowMs": round(med(o["updateAfterOneRowMs"] for o in ours), 3),
             "laterUpdateMedianMs": round(med(o["laterUpdateMedianMs"] for o in ours), 3),
             "files": ours[0]["files"], "entries": ours[0]["entries"],
             "readMB": round(ours[0]["readBytes"] / 1048576, 1)},
    "peer": {"processWallMs": round(p_wall), "processPeakMB": round(p_peak / 1024, 1),
             "updateMs": round(p_wall), "note": "no incremental mode: an update is a full run"},
    "speedup": round(p_wall / o_wall, 2),
    "memoryShare": round(o_peak / p_peak, 3),
}

# Daily totals per model: ours as read by the ledger, the peer's model breakdowns.
mine = {}
for day, models in ours[0]["daily"].items():
    for model, t in models.items():
        mine[(day, model)] = (t["input"], t["output"], t["cacheRead"], t["cacheWrite"])
theirs = {}
for day in json.load(open(f"{work}/peer-1.json"))["daily"]:
    for b in day["modelBreakdowns"]:
        theirs[(day["period"], b["modelName"])] = (b["inputTokens"], b["outputTokens"], b["cacheReadTokens"],
                                                   b["cacheCreationTokens"])
diff = []
for key in sorted(set(mine) | set(theirs)):
    a, b = mine.get(key), theirs.get(key)
    if a != b:
        diff.append({"day": key[0], "model": key[1], "ours": a, "peer": b})
result["dailyRows"] = len(set(mine) | set(theirs))
result["dailyRowsDiffering"] = diff
print(json.dumps(result, indent=2))
EOF
echo "work folder: $work" >&2
