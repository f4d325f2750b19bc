#!/usr/bin/env python3
"""Writes the list of the program's functions a start and the panel's first opening run
(Sources/VetraNative/App/start-order.txt), which the link lays out together at the head of the
program's code.

The program is started under valgrind's callgrind on its own X server (Xvfb with openbox) with a
session bus of its own, in a temporary home whose store says the welcome was seen, as
scripts/bench-start-cost.py starts it. After --at seconds (its start, the hidden panel's build
and the calm that follows, under callgrind's slowdown) the profile is dumped. It starts twice,
the second time over what the first stored; each time the pointer then goes onto the pill and
into the panel it opens, and after --opened seconds the profile is dumped again. The functions
of the program file that ran in either start are written, one mangled name a line, sorted, and
after them those the opening added. Run it after changes
that move what a start runs; a stale list only lays the start out less tightly, and the check
in Tests/VetraNative/StartLayout says when too few of its names are left. Needs valgrind.

    scripts/update-start-order.py [--app build/Sources/VetraNative/pindle] [--display :161]
                                  [--at 25] [--opened 20] [--out Sources/VetraNative/App/start-order.txt]
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# callgrind's compressed names: "fn=(12) name" defines id 12, a later "fn=(12)" reuses it; the
# object a function belongs to is the last "ob=" before it.
OBJECT = re.compile(r"^(c?ob)=\((\d+)\)(?: (.*))?$")
FUNCTION = re.compile(r"^(c?fn)=\((\d+)\)(?: (.*))?$")


def functions_run(profile, program):
    objects, functions = {}, {}
    current = None
    out = set()
    with open(profile, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = OBJECT.match(line)
            if m:
                kind, key, name = m.groups()
                if name:
                    objects[key] = name
                if kind == "ob":
                    current = objects.get(key)
                continue
            m = FUNCTION.match(line)
            if m:
                kind, key, name = m.groups()
                if name:
                    functions[key] = name
                if kind == "fn" and current == program:
                    out.add(functions[key])
    # Only names a link can place: callgrind writes an address where it found no symbol.
    return sorted(n for n in out if not n.startswith("0x") and " " not in n)


def dump(app, profile, seen):
    """Has callgrind write what ran since its last dump; the new file's name, or None."""
    subprocess.run(["callgrind_control", "--dump", str(app.pid)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    for _ in range(150):
        fresh = sorted(set(glob.glob(profile + ".*")) - seen)
        if fresh:
            # Written whole before it is read.
            time.sleep(1)
            seen.add(fresh[0])
            return fresh[0]
        time.sleep(0.2)
    return None


def profile_start(program, env, at, opened, profile, screen):
    """The program's functions that ran in its first `at` seconds under callgrind, and those that
    ran first in the `opened` seconds after the pointer went onto the pill; None without a profile."""
    app = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                            f"--callgrind-out-file={profile}", program], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        seen = set()
        time.sleep(at)
        start = dump(app, profile, seen)
        # Over the pill the panel opens, and stays open while the pointer is on it.
        width, _ = screen
        subprocess.call(["xdotool", "mousemove", str(width // 2), "6"], env=env)
        time.sleep(opened / 2)
        subprocess.call(["xdotool", "mousemove", str(width // 2), "200"], env=env)
        time.sleep(opened / 2)
        panel = dump(app, profile, seen)
    finally:
        app.terminate()
        app.wait()
    if not start or not panel:
        return None
    started = set(functions_run(start, program))
    return started, set(functions_run(panel, program)) - started


def record(args, program, tmp):
    """The functions of the two starts and of their openings, in the list's order, or None."""
    helpers = []
    env = dict(os.environ, DISPLAY=args.display)
    home, run, data = (os.path.join(tmp, d) for d in ("home", "run", "data"))
    os.makedirs(home)
    os.makedirs(run, mode=0o700)
    os.makedirs(data)
    env.update({"HOME": home, "XDG_RUNTIME_DIR": run, "VETRA_DATA_DIR": data,
                "PINDLE_APPROVE_SOCKET": os.path.join(run, "approve.sock"),
                "VETRA_CLAUDE_HOME": os.path.join(home, ".claude")})
    with open(os.path.join(data, "vetra-store.json"), "w") as f:
        f.write('{"firstRunSeen": true, "whatsNewBuild": 1000000, "storeVersion": 2}\n')
    try:
        bus = subprocess.check_output(["dbus-daemon", "--session", "--fork", "--print-address=1",
                                       "--print-pid=1"], env=env, text=True).split("\n")
        env["DBUS_SESSION_BUS_ADDRESS"] = bus[0].strip()
        helpers.append(int(bus[1]))
        server = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        helpers.append(server.pid)
        time.sleep(1.5)
        if server.poll() is not None:
            print(f"update-start-order: no X server on {args.display} (is the display taken?)", file=sys.stderr)
            return None
        helpers.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).pid)
        time.sleep(1)
        # A first start, in a home with nothing of the app's, and a second over what the
        # first left there: a user's start reads back what earlier runs stored.
        started, opened = set(), set()
        for turn in ("first", "again"):
            ran = profile_start(program, env, args.at, args.opened, os.path.join(tmp, f"callgrind-{turn}.out"),
                                (1600, 1000))
            if ran is None:
                print("update-start-order: callgrind wrote no profile", file=sys.stderr)
                return None
            started |= ran[0]
            opened |= ran[1]
        # The start's functions first, then what the panel's first opening adds.
        return sorted(started) + sorted(opened - started)
    finally:
        # The bus's services (the portals) end with it.
        for pid in helpers:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", default=os.path.join(HERE, "build/Sources/VetraNative/pindle"))
    ap.add_argument("--display", default=":161")
    ap.add_argument("--at", type=float, default=25.0)
    ap.add_argument("--opened", type=float, default=20.0)
    ap.add_argument("--out", default=os.path.join(HERE, "Sources/VetraNative/App/start-order.txt"))
    args = ap.parse_args()
    program = os.path.realpath(args.app)
    tmp = tempfile.mkdtemp(prefix="start-order-")
    try:
        names = record(args, program, tmp)
    finally:
        # The document portal's mount in the run folder goes a moment after the bus.
        time.sleep(1)
        shutil.rmtree(tmp, ignore_errors=True)
    if names is None:
        return 1
    if len(names) < 100:
        print(f"update-start-order: only {len(names)} functions ran; is {program} the app?", file=sys.stderr)
        return 1
    with open(args.out, "w") as f:
        f.write("".join(n + "\n" for n in names))
    print(f"update-start-order: {len(names)} functions written to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
