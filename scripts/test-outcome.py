#!/usr/bin/env python3
"""Reads what GoogleTest programs printed and says every way a case failed.

A case fails by a failed result line (a parameterised or typed case too, whose line goes on
", where GetParam() = ..."), or by the program ending while it ran: a crash, a hang that was
killed, an exit in the middle. A program that failed without any of these (it exited non-zero
after its cases passed, or before the first one) is named itself. Each finding carries the
shuffle seed of the pass it came in, so the order can be replayed (GTEST_RANDOM_SEED=<seed>).

  test-outcome.py ctest-log LastTest.log [CONSOLE]
      Every finding of a ctest run. CONSOLE, ctest's own output, gives the reason of each
      failed test (a crash, a time-out); without it a failed program reads as exited non-zero.
  test-outcome.py names LastTest.log
      The failing cases' names, one a line, with how when it was more than a failed result.
  test-outcome.py crashed LastTest.log CONSOLE
      The failed tests a signal ended (a segfault, an abort), one a line with how: ctest's own
      reason in CONSOLE, a shell's word for a wrapped program's end, or a sanitizer's report of
      the signal it caught.
  test-outcome.py run --program NAME --log FILE [--timeout S] -- COMMAND...
      Runs COMMAND (a program's --gtest_repeat passes) in a process group of its own, kills
      the group when one pass goes on for longer than S seconds, keeps the output in FILE,
      and prints the findings and a tally.

Findings are printed one a line, tab-separated:
  finding <case|program> <name> <how> <seed or -> <program>
  tally <cases passed> <results failed> <passes finished> <passes started>
"""
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

RUN = re.compile(r"\[ RUN      \] (\S+)$")
ENDED = re.compile(r"\[ {7}OK \] (\S+) \(\d+ ms\)$|\[  SKIPPED \] (\S+) \(\d+ ms\)$")
FAILED = re.compile(r"\[  FAILED  \] (\S+?)(?:, where .*)? \(\d+ ms\)$")
SEED = re.compile(r"Note: Randomizing tests' orders with a seed of (\d+) \.$")
PASS = re.compile(r"^Repeating all tests \(iteration \d+\) \. \. \.$")
FINISHED = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.")
REASON = re.compile(r"^\s*\d+ - (\S+) \((.*)\)\s*$")
# A sanitizer catches the crash (or finds a leak at exit) itself and ends the program with a
# plain non-zero status: its report is what says the program crashed.
SANITIZED = re.compile(r"^==\d+==ERROR: ((?:Address|Leak|Thread|Memory|UndefinedBehavior)Sanitizer): (\S+(?: \S+)*?)(?: on .*)?$")


class Reading:
    """What one program printed, pass by pass."""

    def __init__(self):
        self.seed = None
        self.open = None  # the case that started and has not ended
        self.failures = []  # (case, seed)
        self.passed = 0
        self.started = 0
        self.finished = 0
        self.report = None  # the first sanitizer report's kind, when one was printed

    def line(self, text):
        text = text.rstrip("\r\n")
        m = SANITIZED.search(text)
        if m and not self.report:
            self.report = m.group(1) + ": " + m.group(2)
            return
        if PASS.search(text):
            self.started += 1
            self.seed = None
            return
        m = SEED.search(text)
        if m:
            self.seed = m.group(1)
            return
        m = RUN.search(text)
        if m:
            if self.started == 0:
                self.started = 1
            self.open = m.group(1)
            return
        m = ENDED.search(text)
        if m:
            self.passed += 1
            self.open = None
            return
        m = FAILED.search(text)
        if m:
            self.failures.append((m.group(1), self.seed))
            self.open = None
            return
        if FINISHED.search(text):
            self.finished += 1

    def findings(self, program, how):
        """`how` is None for a program that succeeded, else what its end looked like."""
        out = [("case", name, "failed", seed) for name, seed in self.failures]
        if how and self.report:
            how = "crashed (" + self.report + ")"
        if self.open:
            ending = how or "the program ended with status 0"
            out.append(("case", self.open, ending + " while it ran", self.seed))
        elif how and not self.failures:
            out.append(("program", program, how + " with no failed case", self.seed))
        return out


def emit(findings, program):
    for kind, name, how, seed in findings:
        print("\t".join(["finding", kind, name, how, seed or "-", program]))


def sections(path):
    """(test name, output lines, passed) of each test in a ctest LastTest.log."""
    name, lines, inside = None, [], False
    with open(path, errors="replace") as f:
        for raw in f:
            text = raw.rstrip("\n")
            m = re.match(r"^\d+/\d+ Testing: (.+)$", text)
            if m and not inside:
                name, lines = m.group(1), []
                continue
            if name is None:
                continue
            if not inside and text == "Output:":
                inside = None  # the rule under "Output:" comes first
                continue
            if inside is None:
                inside = True
                continue
            if inside:
                if text.endswith("<end of output>"):
                    rest = text[: -len("<end of output>")]
                    if rest:
                        lines.append(rest)
                    inside = False
                    continue
                lines.append(text)
                continue
            if text in ("Test Passed.", "Test Failed."):
                yield name, lines, text == "Test Passed."
                name, lines = None, []


def reasons(console):
    """ctest's reason for each failed test, from its own output."""
    out = {}
    if not console:
        return out
    with open(console, errors="replace") as f:
        listing = False
        for text in f:
            if text.startswith("The following tests FAILED"):
                listing = True
                continue
            m = REASON.match(text) if listing else None
            if m:
                out[m.group(1)] = m.group(2)
    return out


# A wrapper (a shell script, dbus-run-session) turns its program's death by a signal into a
# plain exit status that ctest reads as "Failed"; the shell that ran the program says which
# signal on its own line ("script: line 9: 4242 Segmentation fault      "$@"").
SIGNAL_WORDS = (r"(Segmentation fault|Aborted|Bus error|Illegal instruction|Floating point exception|"
                r"Trace/breakpoint trap)(?: +\(core dumped\))?")
SHELL_SIGNAL = re.compile(r"^.*: (?:line \d+: +)?\d+ " + SIGNAL_WORDS + r"(?: .*)?$|^" + SIGNAL_WORDS + r"$")
# A sanitizer that caught the signal itself and ended the program with status 1.
SANITIZER_SIGNAL = re.compile(r"^==\d+==ERROR: \w+Sanitizer: (SEGV|BUS|FPE|ILL|ABRT|TRAP|deadly signal)\b")
# ctest's reasons for a test that did not end by a signal.
NOT_SIGNALS = {"Failed", "Timeout", "Not Run", "Disabled", "Required Files Missing"}


def crashed(path, console):
    why = reasons(console)
    told = set()
    for name, reason in why.items():
        if reason not in NOT_SIGNALS and not reason.startswith("Failed"):
            print(name + " (" + reason + ")")
            told.add(name)
    for name, lines, passed in sections(path) if os.path.exists(path) else []:
        if passed or name in told or why.get(name) == "Timeout":
            continue
        for text in lines:
            m = SHELL_SIGNAL.match(text.strip()) or SANITIZER_SIGNAL.match(text.strip())
            if m:
                print(name + " (" + next(g for g in m.groups() if g) + ")")
                told.add(name)
                break


def how_ctest(reason):
    if reason is None or reason == "Failed":
        return "exited non-zero"
    if reason == "Timeout":
        return "hung (timed out)"
    if reason == "Not Run":
        return "did not start"
    return "crashed (" + reason + ")"


def ctest_log(path, console=None):
    why = reasons(console)
    seen = set()
    for name, lines, passed in sections(path) if os.path.exists(path) else []:
        seen.add(name)
        reading = Reading()
        for text in lines:
            reading.line(text)
        emit(reading.findings(name, None if passed else how_ctest(why.get(name))), name)
    # A test ctest names as failed that left no record of its own (it could not start).
    for name, reason in why.items():
        if name not in seen:
            emit([("program", name, how_ctest(reason) + " with no output", None)], name)


def names(path):
    seen = []
    for name, lines, passed in sections(path):
        reading = Reading()
        for text in lines:
            reading.line(text)
        for kind, case, how, _ in reading.findings(name, None if passed else "the program ended"):
            if kind != "case":
                continue
            entry = case if how == "failed" else case + " (" + how + ")"
            if entry not in seen:
                seen.append(entry)
    for entry in seen:
        print(entry)


def how_exit(status):
    if status < 0:
        return "crashed (signal %d)" % -status
    if status > 128:
        return "crashed (status %d, signal %d)" % (status, status - 128)
    return "exited %d" % status


def run(program, log, timeout, command):
    reading = Reading()
    lines = queue.Queue()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)

    def read():
        for raw in proc.stdout:
            lines.put(raw.decode("utf-8", "replace"))
        lines.put(None)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    hung = False
    pass_began = heard = time.monotonic()
    done = False
    with open(log, "w") as out:
        while not done:
            try:
                text = lines.get(timeout=0.2)
            except queue.Empty:
                text = ""
            if text is None:
                done = True
            elif text:
                heard = time.monotonic()
                out.write(text)
                before = reading.started
                reading.line(text)
                if reading.started != before:
                    pass_began = heard
            if done:
                break
            if proc.poll() is not None:
                # Ended, but a daemon it left behind may hold the output open: what is still
                # coming comes at once.
                if time.monotonic() - heard > 2:
                    done = True
            elif timeout > 0 and time.monotonic() - pass_began > timeout:
                hung = True
                out.write("\n[test-outcome] a pass went on for more than %g s: killed\n" % timeout)
                stop(proc)
                done = True
        status = proc.wait()
        # What the group still wrote after the end (a killed pass's last lines).
        reader.join(2)
        while True:
            try:
                text = lines.get_nowait()
            except queue.Empty:
                break
            if text:
                out.write(text)
                reading.line(text)
    if hung:
        how = "hung (no end within %g s)" % timeout
    elif status != 0:
        how = how_exit(status)
    else:
        how = None
    found = reading.findings(program, how)
    if not found and reading.passed == 0:
        found = [("program", program, "ran no case", reading.seed)]
    emit(found, program)
    print("\t".join(["tally", str(reading.passed), str(len(reading.failures)), str(reading.finished),
                     str(max(reading.started, 1 if reading.passed or reading.failures else 0))]))


def stop(proc):
    """Ends the process group the command leads: the program and whatever wrapper it runs in."""
    for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(grace)
            return
        except subprocess.TimeoutExpired:
            continue


def main(argv):
    if len(argv) >= 2 and argv[0] == "ctest-log":
        ctest_log(argv[1], argv[2] if len(argv) > 2 else None)
        return 0
    if len(argv) == 3 and argv[0] == "crashed":
        crashed(argv[1], argv[2])
        return 0
    if len(argv) == 2 and argv[0] == "names":
        names(argv[1])
        return 0
    if argv and argv[0] == "run" and "--" in argv:
        split = argv.index("--")
        opts, command = argv[1:split], argv[split + 1:]
        values = dict(zip(opts[::2], opts[1::2]))
        if not command or "--program" not in values or "--log" not in values:
            print(__doc__, file=sys.stderr)
            return 2
        run(values["--program"], values["--log"], float(values.get("--timeout", "300")), command)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
