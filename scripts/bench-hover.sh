#!/usr/bin/env bash
# Hover to the panel's first frame on the X server, the app beside a minimal Qt program that
# shows a panel window when the pointer enters its pill, on an X server of its own (Xvfb with
# openbox). A small Xlib watcher follows the root window's damage (every window's drawing
# reaches the server as damage there; Qt windows have no server-painted ground), moves the
# pointer off the pill, waits until the screen has been still for half a second, moves the
# pointer onto the pill with XTest and reports the time until the next damage: the first frame
# the program drew for the hover. The hover-open delay is "At once", so the open is decided
# on the pointer's arrival. Each program gets `runs` hovers per round, the programs take turns
# for `rounds` rounds, and the medians are printed. A second build of the app (an earlier one,
# say) given as `before` is measured in the same turns.
#
#   scripts/bench-hover.sh [app] [display] [runs] [before] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$here/build/Sources/VetraNative/pindle}
display=${2:-:166}
runs=${3:-15}
before=${4:-}
rounds=${5:-3}
# shellcheck source=scripts/bench-desktop.sh
. "$here/scripts/bench-desktop.sh"
mkdir -p "$work/home" "$work/data" "$work/run"
chmod 700 "$work/run"
bench_store "$work/data"
bench_desktop "$display"

cat >"$work/watch.c" <<'C'
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
static int damageBase;
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
/* Whether any window drew within `ms`. */
static int drewWithin(Display* d, double ms) {
    const double end = now() + ms;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == damageBase + XDamageNotify) return 1;
        }
        const double left = end - now();
        if (left <= 0) return 0;
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, (int)left + 1);
    }
}
int main(int argc, char** argv) {
    if (argc < 6) return 2;
    const int x = atoi(argv[1]), y = atoi(argv[2]), awayX = atoi(argv[3]), awayY = atoi(argv[4]);
    const int runs = atoi(argv[5]);
    Display* d = XOpenDisplay(NULL);
    int error;
    if (!d || !XDamageQueryExtension(d, &damageBase, &error)) return 2;
    Damage damage = XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
    for (int i = 0; i < runs; ++i) {
        XTestFakeMotionEvent(d, -1, awayX, awayY, 0);
        XFlush(d);
        const double giveUp = now() + 8000;
        while (drewWithin(d, 500) && now() < giveUp) XDamageSubtract(d, damage, None, None);
        XSync(d, False);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
        const double t0 = now();
        XTestFakeMotionEvent(d, -1, x, y, 0);
        XFlush(d);
        if (drewWithin(d, 2000)) printf("%.2f\n", now() - t0);
        fflush(stdout);
    }
    XTestFakeMotionEvent(d, -1, awayX, awayY, 0);
    XCloseDisplay(d);
    return 0;
}
C
cc -O2 -o "$work/watch" "$work/watch.c" -lX11 -lXdamage -lXtst

cat >"$work/reference.cpp" <<'CPP'
// A pill at the top centre; the pointer entering it shows a panel window over it, which goes
// again when the pointer leaves it.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
class Panel : public QWidget {
public:
    Panel() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        resize(720, 420);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        p.setBrush(QColor(40, 40, 40));
        for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRect(20 + i * 175, 60, 160, 320), 14, 14);
    }
    void leaveEvent(QEvent*) override { hide(); }
};
class Pill : public QWidget {
public:
    explicit Pill(Panel* panel) : panel_(panel) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(200, 32);
    }
protected:
    void enterEvent(QEnterEvent*) override {
        panel_->move(QGuiApplication::primaryScreen()->geometry().center().x() - 360, 0);
        panel_->show();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 16, 16);
    }
private:
    Panel* panel_;
};
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Panel panel;
    Pill pill(&panel);
    pill.move(QGuiApplication::primaryScreen()->geometry().center().x() - 100, 0);
    pill.show();
    return app.exec();
}
CPP
# shellcheck disable=SC2046
g++ -std=c++17 -O2 -fPIC "$work/reference.cpp" -o "$work/reference" $(pkg-config --cflags --libs Qt6Widgets)

# One program's hovers: start it, let it settle, hover `runs` times, end it.
hovers() {
  env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    VETRA_DATA_DIR="$work/data" PINDLE_APPROVE_SOCKET="$work/run/approve.sock" \
    VETRA_CLAUDE_HOME="$work/home/.claude" "$1" >/dev/null 2>&1 &
  local pid=$!
  sleep 8
  DISPLAY=$display "$work/watch" 800 6 800 900 "$runs" >>"$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
median() { sort -n "$1" | awk '{v[NR]=$1} END{if (NR==0) print "none"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

for ((r = 0; r < rounds; ++r)); do
  hovers "$work/reference" "$work/reference.ms"
  hovers "$app" "$work/app.ms"
  if [[ -n $before ]]; then hovers "$before" "$work/before.ms"; fi
done
printf 'hover to first frame, median of %s (ms)\n' "$(wc -l <"$work/app.ms")"
printf '  reference  %s\n' "$(median "$work/reference.ms")"
printf '  app        %s\n' "$(median "$work/app.ms")"
if [[ -n $before ]]; then printf '  before     %s\n' "$(median "$work/before.ms")"; fi
