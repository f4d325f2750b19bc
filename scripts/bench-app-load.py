#!/usr/bin/env python3
"""The app's CPU, wake-ups, threads and memory with eight agents writing, side by side with a
minimal Qt program that shows a pill, in one run; then how long a quit takes.

Runs on an X server of its own (Xvfb with openbox) in a temporary home: eight projects, a
process named "claude" in each (a link to sleep) and a transcript per project that grows by
about 20 rows a second in all while the panel is open. Each phase samples /proc over its
spell: CPU time of the process (threads that ended too), context switches of the threads
alive at its end (a thread that sleeps and is woken again counts one voluntary switch: the
wake-ups; a thread that ended during the spell is left out, Qt's idle pool threads end after
30 s), threads, RSS and PSS at its end; and the machine's load over the spell (how many of
its processors were busy on average, whoever kept them busy, and the load average at its end).

    scripts/bench-app-load.py [--app build/Sources/VetraNative/pindle] [--display :160]
                              [--seconds 20] [--rate 20] [--sessions 8]
                              [--growth 1800 --sample 30]
                              [--phases writing,open,folded,collapsed] [--threads]
                              [--screen workspace|agents] [--route agents|agents-bots]
                              [--size 1920x1080] [--cpus 2,3] [--bus] [--kinds]

Phases: "at rest" (before the panel was ever opened), "writing, panel open", "idle, panel
open", "writing, collapsed", "idle, collapsed"; the reference program is sampled over the same
spells; --phases picks which run and in what order ("rest", "writing", "open", "folded",
"collapsed", "picker"; the first of "folded" and "collapsed" folds the panel with a click outside it;
"picker" folds it too, opens the clipboard picker by its shortcut and closes it with Escape),
--threads adds the app's wake-ups and CPU per thread name. --screen agents opens the panel on
its Agents screen with the shortcut (Control+Alt+G through XTest), as a user does, instead of
hovering the pill. --route goes on from the hovered panel with clicks on the bar's screen
toggle: "agents" its Agents segment, "agents-bots" its Agents and then its Bots, each shown a
moment before the next. --size is the X server's screen. --cpus pins the app and the
reference to the same processors. Each spell gives the RSS at its start and at its end. --bus gives
the run a session bus of its own, as every desktop session has, on which the desktop's
services (the calendar's, the keyring's) start when asked; each phase then also gives the
resident memory of the other programs on that bus, and every phase gives the libraries the
app has loaded by then (how many, and those of the mail, calendar and sound families); --kinds
adds the app's resident memory by kind of mapping. With --growth, the rows are written for that many seconds
instead, with the panel open, and the RSS of both programs is printed every --sample seconds
(the phases are left out); then the panel is folded and the RSS taken --fold-wait seconds later. Then the app is asked to quit (SIGTERM, the tray's Quit
path: both end in the application's quit) and the time until its process is gone is shown.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench-reference-pill.cpp")


def ticks_per_second():
    return os.sysconf(os.sysconf_names["SC_CLK_TCK"])


def sample(pid):
    """CPU seconds of the whole process (threads that ended too), each thread's voluntary and
    involuntary switches, threads, RSS and PSS (KiB)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / ticks_per_second()
    switches = {}
    run = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            # The scheduler's own count of each thread's time on a processor, in nanoseconds:
            # finer than the clock ticks of the stat file for a process that uses a core's 1%.
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                run[tid] = int(f.read().split()[0])
            vol = invol = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        vol = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        invol = int(line.split()[1])
            switches[tid] = (vol, invol)
        except (FileNotFoundError, ProcessLookupError):
            continue  # a thread that ended meanwhile
    rss = pss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Rss:"):
                rss = int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    return {"cpu": cpu, "run": run, "switches": switches, "threads": len(switches), "rss": rss, "pss": pss}


# The library families an idle app should not hold: the calendar's and the mail's (Evolution
# Data Server with Camel and its providers, NSS, Kerberos, libsoup) and the sound's.
FAMILIES = {"calendar and mail": ("libecal", "libedataserver", "libcamel", "libical", "libnss3", "libsoup",
                                  "libkrb5", "libgssapi", "camel-providers"),
            "sound": ("libpulse", "libsndfile", "libcanberra", "libFLAC", "libvorbis", "libopus", "libogg",
                      "libmp3lame", "libmpg123"),
            "network": ("libcurl", "libssl", "libcrypto", "libgnutls", "libproxy", "libnghttp2", "libqopenssl")}


# The hosts of the sites pinned on a first run, as the icon folder names their files.
DEFAULT_SITE_HOSTS = ("mail.google.com", "calendar.google.com", "www.youtube.com", "github.com", "claude.ai",
                      "www.notion.so")


def keep_icons(folder):
    """A 32-pixel PNG for each default site, where the app keeps the icons it fetched."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + b"\x40\x80\xc0\xff" * 32 for _ in range(32))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    os.makedirs(folder)
    for host in DEFAULT_SITE_HOSTS:
        with open(os.path.join(folder, host + ".icon"), "wb") as f:
            f.write(png)


def libraries(pid):
    """The shared objects mapped into the process, and those of each family."""
    paths = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split(None, 5)
            if len(parts) == 6 and ".so" in parts[5]:
                paths.add(parts[5].strip())
    out = {"count": len(paths)}
    for family, marks in FAMILIES.items():
        out[family] = sorted(os.path.basename(p) for p in paths if any(m in p for m in marks))
    return out


def resident_kinds(pid):
    """The resident memory of the process by kind of mapping, in MiB: the heap (the main
    arena and the other threads' arenas, anonymous mappings on a 64 MiB boundary), other anonymous
    memory (large pictures and buffers the allocator maps on their own, thread stacks), shared
    memory (the X server's shared images: the windows' backing stores), the program's own file,
    Qt's libraries and the other libraries and files."""
    kinds = {"heap": 0, "other anonymous": 0, "shared memory": 0, "program": 0, "Qt libraries": 0,
             "other files": 0}
    program = os.path.realpath(f"/proc/{pid}/exe")
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 5)
            if len(head) >= 5 and "-" in head[0] and not head[0].endswith(":"):
                start, end = (int(v, 16) for v in head[0].split("-"))
                path = head[5].strip() if len(head) == 6 else ""
                if path == "[heap]" or (not path and start % (64 << 20) == 0):
                    current = "heap"
                elif path.startswith("/SYSV") or path.startswith("/dev/shm/") or path.startswith("/memfd:"):
                    current = "shared memory"
                elif not path or path.startswith("["):
                    current = "other anonymous"
                elif path == program:
                    current = "program"
                elif "libQt6" in path:
                    current = "Qt libraries"
                else:
                    current = "other files"
            elif line.startswith("Rss:") and current:
                kinds[current] += int(line.split()[1])
    return {k: round(v / 1024, 1) for k, v in kinds.items()}


def bus_programs(env, own):
    """The resident memory of each program with a name on the run's session bus other than
    the ones listed in `own` (the app and the reference), in MiB."""
    out = {}
    try:
        names = subprocess.check_output(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.ListNames"], env=env, text=True, timeout=10).split()
    except (subprocess.SubprocessError, OSError):
        return out
    pids = set()
    for name in names:
        if name.startswith(":") or name in ("org.freedesktop.DBus", "array", "[", "]"):
            continue
        try:
            reply = subprocess.check_output(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name], env=env, text=True, timeout=10)
            pids.add(int(reply.split()[-1]))
        except (subprocess.SubprocessError, OSError, ValueError):
            continue
    for pid in sorted(pids - set(own)):
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as f:
                rss = next(int(l.split()[1]) for l in f if l.startswith("Rss:"))
            out[f"{comm} ({pid})"] = round(rss / 1024, 1)
        except (OSError, StopIteration):
            continue
    return out


def switched(before, after):
    """Voluntary and all switches over a spell, of the threads alive at its end (a thread
    that ended during it is left out, rather than counted backwards)."""
    vol = every = 0
    for tid, (v, i) in after["switches"].items():
        bv, bi = before["switches"].get(tid, (0, 0))
        vol += v - bv
        every += v + i - bv - bi
    return vol, every


def per_thread(pid):
    """Each thread's name, CPU seconds and voluntary switches."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                head, tail = f.read().rsplit(")", 1)
            name = head.split("(", 1)[1]
            fields = tail.split()
            vol = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        vol = int(line.split()[1])
            out[tid] = (name, (int(fields[11]) + int(fields[12])) / ticks_per_second(), vol)
        except (FileNotFoundError, ProcessLookupError):
            continue
    return out


def machine_times():
    """The whole machine's busy and total CPU time so far, from the first line of /proc/stat."""
    with open("/proc/stat") as f:
        fields = [int(x) for x in f.readline().split()[1:]]
    idle = fields[3] + (fields[4] if len(fields) > 4 else 0)  # idle and waiting on I/O
    return sum(fields) - idle, sum(fields)


def spell(pids, seconds, during=None, threads_of=None):
    machine_before = machine_times()
    before = {k: sample(p) for k, p in pids.items()}
    threads_before = per_thread(threads_of) if threads_of else None
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if during:
            during()
        else:
            time.sleep(0.05)
    elapsed = time.monotonic() - start
    out = {}
    for k, p in pids.items():
        after = sample(p)
        b = before[k]
        vol, every = switched(b, after)
        out[k] = {
            "cpu_percent": round(100 * (after["cpu"] - b["cpu"]) / elapsed, 2),
            # The same from the scheduler's nanoseconds; a thread that ended within the spell
            # is left out of it.
            "cpu_percent_ns": round(100 * sum(ns - b["run"].get(tid, 0) for tid, ns in after["run"].items())
                                    / 1e9 / elapsed, 3),
            "wakeups_per_s": round(vol / elapsed, 1),
            "switches_per_s": round(every / elapsed, 1),
            "threads": after["threads"],
            "rss_begin_MiB": round(b["rss"] / 1024, 1),
            "rss_MiB": round(after["rss"] / 1024, 1),
            "pss_MiB": round(after["pss"] / 1024, 1),
        }
    # What else the machine did meanwhile: a look that wakes ten times a second costs more or
    # less CPU with what the processors do between its wakes, so every figure carries the
    # load it was taken under.
    busy, total = (a - b for a, b in zip(machine_times(), machine_before))
    out["machine"] = {
        "cores_busy": round(os.cpu_count() * busy / total, 2) if total else 0.0,
        "cores": os.cpu_count(),
        "load_average": [float(x) for x in open("/proc/loadavg").read().split()[:3]],
    }
    if threads_of:
        rows = {}
        for tid, (name, cpu, vol) in per_thread(threads_of).items():
            _, bcpu, bvol = threads_before.get(tid, (name, 0.0, 0))
            r = rows.setdefault(name, {"count": 0, "cpu_percent": 0.0, "wakeups_per_s": 0.0})
            r["count"] += 1
            r["cpu_percent"] = round(r["cpu_percent"] + 100 * (cpu - bcpu) / elapsed, 2)
            r["wakeups_per_s"] = round(r["wakeups_per_s"] + (vol - bvol) / elapsed, 1)
        out["app threads"] = dict(sorted(rows.items(), key=lambda kv: -kv[1]["wakeups_per_s"]))
    return out


def slug(path):
    return "".join(c if c.isalnum() and c.isascii() else "-" for c in path)


def row(kind, cwd, session, n):
    ts = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime()) + ".000Z"
    if kind == "user":
        return json.dumps({"type": "user", "cwd": cwd, "sessionId": session,
                           "message": {"role": "user", "content": f"step {n}: run the tests again"},
                           "uuid": f"u{n}", "timestamp": ts})
    return json.dumps({"type": "assistant", "cwd": cwd, "sessionId": session,
                       "message": {"id": f"msg_{session[:8]}_{n}", "role": "assistant", "model": "claude-sonnet-4-5",
                                   "content": [{"type": "text", "text": f"Step {n}: the tests pass, moving on."}],
                                   "usage": {"input_tokens": 10, "output_tokens": 5}},
                       "requestId": f"req_{n}", "uuid": f"a{n}", "timestamp": ts})


def main():
    # Ended from outside (a batch of runs stopped early), it still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", default=os.path.join(here, "build/Sources/VetraNative/pindle"))
    ap.add_argument("--display", default=":160")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--rate", type=float, default=20, help="rows a second over all sessions")
    ap.add_argument("--sessions", type=int, default=8, help="projects, each with an agent and a transcript")
    ap.add_argument("--growth", type=float, default=0, help="seconds of writing while the RSS is sampled")
    ap.add_argument("--sample", type=float, default=30, help="seconds between RSS samples with --growth")
    ap.add_argument("--use", action="store_true",
                    help="with --growth: click through the panel's tabs, one every two seconds, as a user would")
    ap.add_argument("--fold-wait", type=float, default=20,
                    help="with --growth: the panel is folded at the end and the RSS taken this many seconds later")
    ap.add_argument("--settle", type=float, default=8)
    ap.add_argument("--perf-record", help="also record the app with perf over one spell into this file")
    ap.add_argument("--perf-phase", default="writing", choices=["rest", "writing", "open", "folded", "collapsed", "picker"])
    ap.add_argument("--shot", help="save a picture of the open panel (PNG) here, taken with a Qt grab")
    ap.add_argument("--quiet-wait", type=float, default=2,
                    help="seconds between folding the panel and the collapsed phase's spell (the sessions' notices "
                         "take their turns on the pill first)")
    ap.add_argument("--open-wait", type=float, default=0,
                    help="seconds between the last row and the spell with nothing written: a session that stops "
                         "writing takes its quiet look 15 s after its last row, and the cards swap to it")
    ap.add_argument("--last-row", choices=["user", "assistant"],
                    help="before the spell with nothing written, end every transcript with a row of this kind: "
                         "a user's row leaves the agent thinking, an assistant's the turn done")
    ap.add_argument("--root-shot", help="save the root window (PNG) here at the end of the collapsed phase")
    ap.add_argument("--open-shot", help="save the root window (PNG) here at the end of the first phase the panel is open in")
    ap.add_argument("--phases", default="writing,open,collapsed",
                    help="which phases to run, in their order: writing, open, folded, collapsed, picker")
    ap.add_argument("--threads", action="store_true",
                    help="also give the app's wake-ups and CPU per thread name over each phase")
    ap.add_argument("--screen", default="workspace", choices=["workspace", "agents"],
                    help="the panel's screen: the workspace by hovering the pill, or the Agents screen by its shortcut")
    ap.add_argument("--route", choices=["agents", "agents-bots"],
                    help="from the hovered panel, the screen toggle's Agents (and then its Bots) before anything else")
    ap.add_argument("--size", default="1600x1000", help="the X server's screen, WIDTHxHEIGHT")
    ap.add_argument("--cpus", help="processors to pin the app and the reference to (taskset's list, say 2,3)")
    ap.add_argument("--bus", action="store_true", help="a session bus of the run's own")
    ap.add_argument("--theme", default="light", choices=["light", "dark"], help="the app's theme (for the shots)")
    ap.add_argument("--icons-kept", action="store_true",
                    help="the pinned sites' icons are already in the app's folder, as on every run after the first "
                         "with the network up, so opening the panel fetches nothing")
    ap.add_argument("--kinds", action="store_true",
                    help="each phase also gives the app's resident memory by kind of mapping (heap, other "
                         "anonymous, shared memory, the program, Qt's libraries, other files)")
    ap.add_argument("--app-log", help="the app's standard error goes to this file (VETRA_LOG=1 for its log)")
    args = ap.parse_args()
    width, height = (int(v) for v in args.size.lower().split("x"))
    # The pill and the panel stand at the top centre; far below them is the desktop's ground.
    mid, low = width // 2, height - 50

    tmp = tempfile.mkdtemp(prefix="pindle-load-")
    started = []
    bus_pid = None

    def start(cmd, env, err=subprocess.DEVNULL, **kw):
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=err, **kw)
        started.append(p)
        return p

    try:
        env = dict(os.environ)
        env["DISPLAY"] = args.display
        home = os.path.join(tmp, "home")
        run = os.path.join(tmp, "run")
        os.makedirs(home)
        os.makedirs(run, mode=0o700)
        env.update({"HOME": home, "XDG_RUNTIME_DIR": run, "VETRA_DATA_DIR": os.path.join(tmp, "data"),
                    "PINDLE_APPROVE_SOCKET": os.path.join(run, "approve.sock"),
                    "VETRA_CLAUDE_HOME": os.path.join(home, ".claude")})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if args.bus:
            out = subprocess.check_output(["dbus-daemon", "--session", "--fork", "--print-address=1",
                                           "--print-pid=1"], env=env, text=True).split("\n")
            env["DBUS_SESSION_BUS_ADDRESS"] = out[0].strip()
            bus_pid = int(out[1])
        # Past the first-run welcome and the release notes, as on a machine in daily use.
        os.makedirs(env["VETRA_DATA_DIR"])
        with open(os.path.join(env["VETRA_DATA_DIR"], "vetra-store.json"), "w") as f:
            json.dump({"firstRunSeen": True, "whatsNewBuild": 1000000, "storeVersion": 2, "theme": args.theme}, f)
        if args.icons_kept:
            keep_icons(os.path.join(env["VETRA_DATA_DIR"], "Favicons"))
        start(["Xvfb", args.display, "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"], env)
        time.sleep(1.5)
        start(["openbox"], env)
        time.sleep(1.0)

        ref_src = REFERENCE
        flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], text=True).split()
        subprocess.check_call(["g++", "-std=c++17", "-O2", "-fPIC", ref_src, "-o", os.path.join(tmp, "pill")] + flags)

        # A project per session, an agent process and a transcript in each.
        bindir = os.path.join(tmp, "bin")
        os.makedirs(bindir)
        os.symlink("/bin/sleep", os.path.join(bindir, "claude"))
        transcripts = []
        for i in range(args.sessions):
            work = os.path.join(tmp, "work", f"project{i}")
            os.makedirs(work)
            folder = os.path.join(home, ".claude", "projects", slug(work))
            os.makedirs(folder)
            session = f"{i:08d}-0000-4000-8000-000000000000"
            path = os.path.join(folder, session + ".jsonl")
            with open(path, "w") as f:
                for n in range(20):
                    f.write(row("user" if n % 2 == 0 else "assistant", work, session, n) + "\n")
            transcripts.append([path, work, session, 20])
            start([os.path.join(bindir, "claude"), "3600"], env, cwd=work)

        pin = ["taskset", "-c", args.cpus] if args.cpus else []
        app_log = open(args.app_log, "w") if args.app_log else subprocess.DEVNULL
        app = start(pin + [args.app], env, app_log)
        ref = start(pin + [os.path.join(tmp, "pill")], env)
        time.sleep(args.settle)
        pids = {"app": app.pid, "reference": ref.pid}

        def pointer(x, y):
            subprocess.call(["xdotool", "mousemove", str(x), str(y)], env=env)

        results = {}

        def open_panel():
            if args.screen == "agents":
                # The shortcut opens the panel on its Agents screen, where it stays until folded.
                pointer(mid, low)
                subprocess.call(["xdotool", "key", "ctrl+alt+g"], env=env)
                time.sleep(1.5)
            else:
                # Over the pill: the panel opens and stays open while the pointer is on it.
                pointer(mid, 6)
                time.sleep(1.5)
                pointer(mid, 200)
                time.sleep(1.0)
                # The screen toggle's segments, left of the bar's middle (the panel is 880
                # points wide whatever the screen), clicked as a user picks a screen.
                segments = {"agents": [-173], "agents-bots": [-173, -100]}.get(args.route, [])
                for dx in segments:
                    pointer(mid + dx, 17)
                    subprocess.call(["xdotool", "click", "1"], env=env)
                    time.sleep(1.5)

        state = {"next": time.monotonic(), "i": 0}

        def write():
            if not transcripts:
                time.sleep(0.05)
                return
            now = time.monotonic()
            if now < state["next"]:
                time.sleep(min(0.01, state["next"] - now))
                return
            state["next"] += 1.0 / args.rate
            t = transcripts[state["i"] % len(transcripts)]
            state["i"] += 1
            with open(t[0], "a") as f:
                f.write(row("user" if t[3] % 2 == 0 else "assistant", t[1], t[2], t[3]) + "\n")
            t[3] += 1

        def recording(phase):
            if args.perf_record and args.perf_phase == phase:
                return subprocess.Popen(["perf", "record", "--call-graph", "dwarf,32768", "-F", "400", "-p",
                                         str(app.pid), "-o", args.perf_record, "--", "sleep", str(args.seconds)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return None

        def measured(name, phase, during=None):
            recorder = recording(phase)
            results[name] = spell(pids, args.seconds, during, app.pid if args.threads else None)
            if args.open_shot and phase != "rest" and phase != "collapsed" and not state.get("shot"):
                state["shot"] = True
                subprocess.call([os.path.join(here, "build/Tests/vetra-root-shot"), args.open_shot], env=env)
            results[name]["app libraries"] = libraries(app.pid)
            if args.kinds:
                results[name]["app resident by kind, MiB"] = resident_kinds(app.pid)
            if args.bus:
                results[name]["other programs on the bus, RSS MiB"] = bus_programs(env, pids.values())
            if recorder:
                recorder.wait()

        phases = [p.strip() for p in args.phases.split(",") if p.strip()]
        if args.growth > 0 or (phases and phases[0] != "rest"):
            open_panel()

        if args.growth > 0:
            series = []
            begun = time.monotonic()
            due = begun
            while True:
                now = time.monotonic()
                if now >= due:
                    s = {k: sample(p) for k, p in pids.items()}
                    point = {"s": round(now - begun), "rows": state["i"],
                             "app_rss_MiB": round(s["app"]["rss"] / 1024, 1),
                             "reference_rss_MiB": round(s["reference"]["rss"] / 1024, 1)}
                    series.append(point)
                    print(json.dumps(point), flush=True)
                    due += args.sample
                if now - begun >= args.growth:
                    break
                if args.use and now >= state.setdefault("click", begun):
                    # The rail's tabs across the top of the open panel, left to right and back.
                    tabs = [-383, -312, -252, -192, -132, -74, -8, 76, 152, 230, 302, 368]
                    n = state.setdefault("tab", 0)
                    pointer(mid + tabs[n % len(tabs)], 62)
                    subprocess.call(["xdotool", "click", "1"], env=env)
                    state["tab"] = n + 1
                    state["click"] = now + 2.0
                write()
            results["growth"] = series
            # Folded: what the panel held should go back.
            pointer(mid, low)
            subprocess.call(["xdotool", "click", "1"], env=env)
            time.sleep(args.fold_wait)
            s = {k: sample(p) for k, p in pids.items()}
            results["folded"] = {"after_s": args.fold_wait,
                                 "app_rss_MiB": round(s["app"]["rss"] / 1024, 1),
                                 "app_pss_MiB": round(s["app"]["pss"] / 1024, 1),
                                 "reference_rss_MiB": round(s["reference"]["rss"] / 1024, 1)}
        else:
            opened = phases[0] != "rest"
            for phase in phases:
                if phase == "rest":
                    measured("at rest", "rest")
                    continue
                if not opened and phase not in ("folded", "collapsed", "picker"):
                    open_panel()
                    opened = True
                if phase in ("folded", "collapsed"):
                    if opened:
                        pointer(mid, low)
                        subprocess.call(["xdotool", "click", "1"], env=env)
                        opened = False
                        time.sleep(args.quiet_wait)
                    if phase == "folded":
                        measured("writing, collapsed", "folded", write)
                        results["rows written while collapsed"] = state["i"] - results.get("rows written", 0)
                    else:
                        measured("idle, collapsed", "collapsed")
                    if args.root_shot:
                        subprocess.call([os.path.join(here, "build/Tests/vetra-root-shot"), args.root_shot], env=env)
                elif phase == "open":
                    if args.last_row:
                        for t in transcripts:
                            if (t[3] - 1) % 2 != (0 if args.last_row == "user" else 1):
                                with open(t[0], "a") as f:
                                    f.write(row(args.last_row, t[1], t[2], t[3]) + "\n")
                                t[3] += 1
                    time.sleep(args.open_wait)
                    measured("idle, panel open", "open")
                elif phase == "writing":
                    measured("writing, panel open", "writing", write)
                    results["rows written"] = state["i"]
                elif phase == "picker":
                    # The clipboard picker by its shortcut over the folded panel, closed by
                    # Escape: what it keeps once it is gone.
                    if opened:
                        pointer(mid, low)
                        subprocess.call(["xdotool", "click", "1"], env=env)
                        opened = False
                        time.sleep(args.quiet_wait)
                    subprocess.call(["xdotool", "key", "ctrl+alt+c"], env=env)
                    time.sleep(2)
                    results["picker open, RSS MiB"] = round(sample(app.pid)["rss"] / 1024, 1)
                    subprocess.call(["xdotool", "key", "Escape"], env=env)
                    time.sleep(args.quiet_wait)
                    measured("idle, picker closed", "picker")

        # Quit: until the process is gone.
        t0 = time.monotonic()
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(timeout=30)
            results["quit_s"] = round(time.monotonic() - t0, 3)
        except subprocess.TimeoutExpired:
            results["quit_s"] = "over 30"
        t0 = time.monotonic()
        ref.send_signal(signal.SIGTERM)
        ref.wait(timeout=30)
        results["reference quit_s"] = round(time.monotonic() - t0, 3)
        print(json.dumps(results, indent=1))
    finally:
        for p in reversed(started):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        if bus_pid:
            # The services the bus started end with it.
            os.kill(bus_pid, signal.SIGTERM)
        subprocess.call(["rm", "-rf", tmp])


if __name__ == "__main__":
    sys.exit(main())
