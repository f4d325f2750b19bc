#!/usr/bin/env python3
"""Writes the list of the program's functions a start runs (Sources/VetraNative/App/start-order.txt),
which the link lays out together at the head of the program's code.

The program is started under valgrind's callgrind on its own X server (Xvfb with openbox) with a
session bus of its own, in a temporary home whose store says the welcome was seen, as
scripts/bench-start-cost.py starts it. After --at seconds (its start, the hidden panel's build
and the calm that follows, under callgrind's slowdown) the profile is dumped. It starts twice,
the second time over what the first stored, and every function of the program file that ran in
either is written, one mangled name a line, sorted. Run it after changes
that move what a start runs; a stale list only lays the start out less tightly, and the check
in Tests/VetraNative/StartLayout says when too few of its names are left. Needs valgrind.

    scripts/update-start-order.py [--app build/Sources/VetraNative/pindle] [--display :161]
                                  [--at 25] [--out Sources/VetraNative/App/start-order.txt]
"""
import argparse
import glob
import os
import re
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


def profile_start(program, env, at, profile):
    """The program's functions that ran in its first `at` seconds under callgrind, or None."""
    app = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                            f"--callgrind-out-file={profile}", program], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(at)
    subprocess.run(["callgrind_control", "--dump", str(app.pid)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    dumps = []
    for _ in range(100):
        dumps = glob.glob(profile + ".*")
        if dumps:
            break
        time.sleep(0.2)
    # The dump is written whole before the program is asked to end.
    time.sleep(1)
    app.terminate()
    app.wait()
    return set(functions_run(sorted(dumps)[0], program)) if dumps else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", default=os.path.join(HERE, "build/Sources/VetraNative/pindle"))
    ap.add_argument("--display", default=":161")
    ap.add_argument("--at", type=float, default=25.0)
    ap.add_argument("--out", default=os.path.join(HERE, "Sources/VetraNative/App/start-order.txt"))
    args = ap.parse_args()
    program = os.path.realpath(args.app)
    helpers = []
    with tempfile.TemporaryDirectory(prefix="start-order-", ignore_cleanup_errors=True) as tmp:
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
                return 1
            helpers.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL).pid)
            time.sleep(1)
            # A first start, in a home with nothing of the app's, and a second over what the
            # first left there: a user's start reads back what earlier runs stored.
            names = set()
            for turn in ("first", "again"):
                ran = profile_start(program, env, args.at, os.path.join(tmp, f"callgrind-{turn}.out"))
                if ran is None:
                    print("update-start-order: callgrind wrote no profile", file=sys.stderr)
                    return 1
                names |= ran
            names = sorted(names)
        finally:
            for pid in helpers:
                try:
                    os.kill(pid, 15)
                except ProcessLookupError:
                    pass
    if len(names) < 100:
        print(f"update-start-order: only {len(names)} functions ran; is {program} the app?", file=sys.stderr)
        return 1
    with open(args.out, "w") as f:
        f.write("".join(n + "\n" for n in names))
    print(f"update-start-order: {len(names)} functions written to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
