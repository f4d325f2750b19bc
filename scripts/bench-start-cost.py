#!/usr/bin/env python3
"""What the first seconds of a run cost, the app beside a minimal Qt program that shows a pill
(and beside an earlier build given as --before), in turns on one X server (Xvfb with openbox)
with a session bus of its own, in a temporary home whose store says the welcome was seen.

Each program is started, left alone for --at seconds from its exec and read from /proc: CPU
time of the whole process (the clock ticks of its stat file, which count threads that ended
too, and the scheduler's nanoseconds of the threads still alive) and of the programs it ran and
waited for (ticks too), the peak resident memory (VmHWM) and the resident memory then, its
threads, and the voluntary switches of its main thread and of all its threads (a thread that
sleeps and is woken again counts one), and the write calls of its main thread (each wake-up of
its own loop is one, as is each write to the X server). Medians of the runs. With --wakeups,
each program also runs once under strace, and the writes to an eventfd in its first --at
seconds are counted by who wrote them: the main thread to its own loop (a post to itself, each
one a wake-up of the loop it is already running) or another thread. With --login, every start
has a session bus of its own, as at a login, when the desktop's services (its portal) start
with the session the app starts in. With --wave, the pill that rocks a small figure through the
seconds of the app's hello wave (`bench-reference-pill.cpp --wave`) runs in the same turns: what
that moment costs drawn the plainest way.

    scripts/bench-start-cost.py [--app build/Sources/VetraNative/pindle] [--before OLD]
                                [--display :160] [--runs 10] [--at 3] [--cpus 2,3] [--wakeups]
                                [--login] [--wave]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench-reference-pill.cpp")


def read_status(path):
    out = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.partition(":")
            out[key] = value.strip()
    return out


def sample(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf(os.sysconf_names["SC_CLK_TCK"])
    cpu_ticks = (int(fields[11]) + int(fields[12])) * 1000.0 / ticks
    # The programs it ran and waited for: their CPU is the start's too, though not the process's.
    children_ticks = (int(fields[13]) + int(fields[14])) * 1000.0 / ticks
    run_ns = 0
    switches = 0
    main_switches = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                run_ns += int(f.read().split()[0])
            vol = int(read_status(f"/proc/{pid}/task/{tid}/status")["voluntary_ctxt_switches"])
        except (FileNotFoundError, ProcessLookupError):
            continue
        switches += vol
        if int(tid) == pid:
            main_switches = vol
    # Write calls of the main thread (mostly its wake-ups of its own loop, the rest to the X
    # server): counted by the kernel, so read without slowing the program as a trace would.
    with open(f"/proc/{pid}/task/{pid}/io") as f:
        main_writes = int(next(line for line in f if line.startswith("syscw")).split()[1])
    status = read_status(f"/proc/{pid}/status")
    kib = lambda key: int(status[key].split()[0])
    return {
        "cpu ms (ticks)": cpu_ticks,
        "cpu ms (live threads)": run_ns / 1e6,
        "cpu ms of children": children_ticks,
        "peak RSS MiB": kib("VmHWM") / 1024.0,
        "RSS MiB": kib("VmRSS") / 1024.0,
        "threads": int(status["Threads"]),
        "main switches": main_switches,
        "all switches": switches,
        "main write calls": main_writes,
    }


EVENTFD_WRITE = re.compile(r"^(\d+)\s+write\((\d+)<anon_inode:\[eventfd\]>")


def wakeups(cmd, env, at):
    """Writes to an eventfd in the first `at` seconds: (by the main thread, by the others)."""
    with tempfile.NamedTemporaryFile(prefix="bench-start-strace-", delete=False) as out:
        trace = out.name
    p = subprocess.Popen(["strace", "-f", "-y", "-e", "trace=write", "-o", trace] + cmd, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(at)
    # strace's child is the program; the first pid the trace names is its main thread.
    with open(f"/proc/{p.pid}/task/{p.pid}/children") as f:
        for child in f.read().split():
            os.kill(int(child), 9)
    p.wait()
    main = None
    own = other = 0
    with open(trace) as f:
        for line in f:
            m = re.match(r"^(\d+)\s", line)
            if m and main is None:
                main = m.group(1)
            w = EVENTFD_WRITE.match(line)
            if not w:
                continue
            if w.group(1) == main:
                own += 1
            else:
                other += 1
    os.unlink(trace)
    return own, other


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--app", default=os.path.join(here, "build/Sources/VetraNative/pindle"))
    ap.add_argument("--before")
    ap.add_argument("--display", default=":160")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--at", type=float, default=3.0)
    ap.add_argument("--cpus")
    ap.add_argument("--wakeups", action="store_true")
    ap.add_argument("--login", action="store_true")
    ap.add_argument("--wave", action="store_true")
    args = ap.parse_args()
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    helpers = []
    with tempfile.TemporaryDirectory(prefix="bench-start-cost-", ignore_cleanup_errors=True) as tmp:
        env = dict(os.environ)
        env["DISPLAY"] = args.display
        home = os.path.join(tmp, "home")
        run = os.path.join(tmp, "run")
        os.makedirs(home)
        os.makedirs(run, mode=0o700)
        env.update({"HOME": home, "XDG_RUNTIME_DIR": run, "VETRA_DATA_DIR": os.path.join(tmp, "data"),
                    "PINDLE_APPROVE_SOCKET": os.path.join(run, "approve.sock"),
                    "VETRA_CLAUDE_HOME": os.path.join(home, ".claude")})
        os.makedirs(env["VETRA_DATA_DIR"])
        with open(os.path.join(env["VETRA_DATA_DIR"], "vetra-store.json"), "w") as f:
            f.write('{"firstRunSeen": true, "whatsNewBuild": 1000000, "storeVersion": 2}\n')
        def bus():
            out = subprocess.check_output(["dbus-daemon", "--session", "--fork", "--print-address=1",
                                           "--print-pid=1"], env=env, text=True).split("\n")
            env["DBUS_SESSION_BUS_ADDRESS"] = out[0].strip()
            return int(out[1])

        def end(pid):
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass

        try:
            helpers.append(bus())
            helpers.append(subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).pid)
            time.sleep(1.5)
            helpers.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL).pid)
            time.sleep(1)
            flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], text=True).split()
            pill = os.path.join(tmp, "pill")
            subprocess.check_call(["g++", "-std=c++17", "-O2", "-fPIC", REFERENCE, "-o", pill] + flags)
            programs = [("app", [args.app])] + ([("before", [args.before])] if args.before else []) + [("pill", [pill])]
            if args.wave:
                programs.append(("waving pill", [pill, "--wave"]))
            results = {name: [] for name, _ in programs}
            for _ in range(args.runs):
                for name, command in programs:
                    own = bus() if args.login else None
                    p = subprocess.Popen(pin + command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(args.at)
                    results[name].append(sample(p.pid))
                    p.terminate()
                    p.wait()
                    if own:
                        end(own)
                    time.sleep(0.5)
            keys = list(results["app"][0].keys())
            print(f"first {args.at:g} s after exec, median of {args.runs} (range):")
            print(f"{'':24}" + "".join(f"{name:>24}" for name, _ in programs))
            for key in keys:
                cells = []
                for name, _ in programs:
                    values = [r[key] for r in results[name]]
                    cells.append(f"{statistics.median(values):.1f} ({min(values):.0f}-{max(values):.0f})")
                print(f"{key:24}" + "".join(f"{c:>24}" for c in cells))
            if args.wakeups:
                print(f"eventfd writes in the first {args.at:g} s (under strace, one run): main thread to itself / others")
                for name, command in programs:
                    fresh = bus() if args.login else None
                    own, other = wakeups(pin + command, env, args.at)
                    if fresh:
                        end(fresh)
                    print(f"  {name}: {own} / {other}")
        finally:
            for pid in helpers:
                end(pid)
    return 0


if __name__ == "__main__":
    sys.exit(main())
