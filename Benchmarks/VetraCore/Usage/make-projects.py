#!/usr/bin/env python3
"""Writes a Claude Code projects folder for the usage benchmarks.

    make-projects.py <folder> [--files 300] [--size-mb 1024] [--days 15] [--seed 7] [--text-scale 1]
                     [--replies N]

Transcripts in Claude Code's row format: user rows with prompts and tool results,
assistant rows with usage (one reply split over several rows that repeat its id, request id
and usage, as Claude Code writes them), file-history snapshots and summaries. Every row lies
within the last `days` days (a margin of an hour keeps them inside while the benchmark runs).
`--text-scale` shrinks (below 1) the prompts, tool results and replies, so a folder of a given
size holds more replies: about 128 replies per MB at 1, about 300 at 0.25 (about 500,000
replies take --size-mb 1700 --text-scale 0.25). With `--replies`, each file stops after its share
of that many replies instead of at its share of the size: the heavy user's folder of the usage
comparison, 480,000 replies over ten days in about 1.2 GB, is
`--files 300 --replies 480000 --days 10 --text-scale 0.115`.
The folder is data for a benchmark only: keep it out of the repository.
"""
import argparse
import json
import os
import random
import time
import uuid
from datetime import datetime, timezone

MODELS = [
    ("claude-sonnet-4-20250514", 0.55),
    ("claude-opus-4-1-20250805", 0.15),
    ("claude-opus-4-5-20251101", 0.15),
    ("claude-haiku-4-5-20251001", 0.15),
]

WORDS = ("the of and to in is that for it as with was on be by this are from or at an have not which "
         "function return value error file line test build config module import class struct const "
         "let var async await promise result option string number array object map set").split()


def iso(ms):
    return datetime.fromtimestamp(ms / 1000, tz=timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.") + \
        "%03dZ" % (int(ms) % 1000)


def text_pool(rng, size):
    out = []
    n = 0
    while n < size:
        w = rng.choice(WORDS)
        out.append(w)
        n += len(w) + 1
    return " ".join(out)


def pick_model(rng):
    r = rng.random()
    acc = 0
    for m, w in MODELS:
        acc += w
        if r <= acc:
            return m
    return MODELS[0][0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--files", type=int, default=300)
    ap.add_argument("--size-mb", type=float, default=1024)
    ap.add_argument("--days", type=float, default=15)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--text-scale", type=float, default=1.0)
    ap.add_argument("--replies", type=int, default=0, help="replies in all (0: fill --size-mb instead)")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    pool = text_pool(rng, 1 << 20)
    now = time.time() * 1000
    start = now - args.days * 86_400_000 + 3_600_000
    end = now - 60_000
    per_file = int(args.size_mb * 1024 * 1024 / args.files)
    projects = ["-home-dev-src-project%02d" % i for i in range(max(1, args.files // 10))]

    def chunk(lo, hi):
        n = rng.randint(max(1, int(lo * args.text_scale)), max(1, int(hi * args.text_scale)))
        i = rng.randint(0, len(pool) - n - 1)
        return pool[i:i + n]

    total = 0
    for f in range(args.files):
        project = projects[f % len(projects)]
        folder = os.path.join(args.folder, project)
        os.makedirs(folder, exist_ok=True)
        session = str(uuid.UUID(int=rng.getrandbits(128)))
        path = os.path.join(folder, session + ".jsonl")
        # Each file covers a stretch of the window, rows in time order.
        t0 = rng.uniform(start, end - 3_600_000)
        t1 = min(end, t0 + rng.uniform(3_600_000, 3 * 86_400_000))
        rows = []
        size = 0
        parent = None
        cwd = "/home/dev/src/" + project.rsplit("-", 1)[-1]
        base = {"isSidechain": False, "userType": "external", "cwd": cwd, "sessionId": session,
                "version": "1.0.98", "gitBranch": "main"}
        n = 0
        # This file's share of the replies, the first files taking what does not divide evenly.
        quota = args.replies // args.files + (1 if f < args.replies % args.files else 0)
        while (n < quota) if args.replies > 0 else (size < per_file):
            n += 1
            rows_before = len(rows)
            # User prompt or tool result.
            u = str(uuid.UUID(int=rng.getrandbits(128)))
            content = chunk(40, 400) if rng.random() < 0.3 else [
                {"tool_use_id": "toolu_%016x" % rng.getrandbits(64), "type": "tool_result",
                 "content": chunk(500, 12000)}]
            rows.append(dict(base, parentUuid=parent, type="user",
                             message={"role": "user", "content": content}, uuid=u, timestamp=None))
            parent = u
            # One reply, written as 1-3 rows sharing id, request id and usage.
            model = pick_model(rng)
            mid = "msg_01" + "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz123456789")
                                     for _ in range(22))
            rid = "req_011C" + "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz123456789")
                                       for _ in range(18))
            written = rng.randint(0, 20000)
            # Claude Code repeats the cache writes in the "cache_creation" breakdown.
            usage = {"input_tokens": rng.randint(1, 40), "cache_creation_input_tokens": written,
                     "cache_read_input_tokens": rng.randint(0, 150000),
                     "cache_creation": {"ephemeral_5m_input_tokens": written, "ephemeral_1h_input_tokens": 0},
                     "output_tokens": rng.randint(1, 3000), "service_tier": "standard"}
            for part in range(rng.choice((1, 1, 2, 3))):
                a = str(uuid.UUID(int=rng.getrandbits(128)))
                block = {"type": "text", "text": chunk(50, 2500)} if part == 0 else {
                    "type": "tool_use", "id": "toolu_%016x" % rng.getrandbits(64), "name": "Edit",
                    "input": {"file_path": cwd + "/src/main.py", "old_string": chunk(20, 800),
                              "new_string": chunk(20, 800)}}
                rows.append(dict(base, parentUuid=parent, message={
                    "id": mid, "type": "message", "role": "assistant", "model": model, "content": [block],
                    "stop_reason": None, "stop_sequence": None, "usage": usage},
                    requestId=rid, type="assistant", uuid=a, timestamp=None))
                parent = a
            if rng.random() < 0.05:
                rows.append({"type": "file-history-snapshot", "messageId": parent,
                             "snapshot": {"messageId": parent, "trackedFileBackups": {}, "timestamp": None},
                             "isSnapshotUpdate": False})
            for r in rows[rows_before:]:
                size += 400 + len(json.dumps(r.get("message", {}), separators=(",", ":")))
        # Stamp the rows in order across the file's stretch.
        count = len(rows)
        with open(path, "w") as out:
            out.write(json.dumps({"type": "summary", "summary": chunk(20, 80), "leafUuid": parent},
                                 separators=(",", ":")) + "\n")
            for i, r in enumerate(rows):
                stamp = iso(t0 + (t1 - t0) * i / count)
                if r["type"] == "file-history-snapshot":
                    r["snapshot"]["timestamp"] = stamp
                else:
                    r["timestamp"] = stamp
                out.write(json.dumps(r, separators=(",", ":")) + "\n")
        total += os.path.getsize(path)
        os.utime(path, (t1 / 1000, t1 / 1000))
    print("wrote %d files, %.1f MB, in %s" % (args.files, total / 1048576, args.folder))


if __name__ == "__main__":
    main()
