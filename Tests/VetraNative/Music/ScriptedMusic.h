#pragma once

#include "VetraNative/Music/PlayerPage.h"

#include <QMap>
#include <QStringList>
#include <functional>

namespace vetra::test {

// The app's page without a web engine: commands are written down, reports are the test's.
class ScriptedPage : public PlayerPage {
public:
    void mount() override { mounted_ = true, log << QStringLiteral("mount"); }
    void unmount() override { mounted_ = false, log << QStringLiteral("unmount"); }
    bool mounted() const override { return mounted_; }
    void load(const QString& id, double start) override { log << QStringLiteral("load %1 %2").arg(id).arg(start); }
    void cue(const QString& id) override { log << QStringLiteral("cue ") + id; }
    void play() override { log << QStringLiteral("play"); }
    void pause() override { log << QStringLiteral("pause"); }
    void seek(double s) override { log << QStringLiteral("seek %1").arg(s); }
    void setVolume(int v) override { log << QStringLiteral("volume %1").arg(v); }
    void showVideo(bool on) override { log << (on ? QStringLiteral("video on") : QStringLiteral("video off")); }
    // The page's own reports.
    void ready() { callbacks.ready(); }
    void state(int state, double pos = 0, double dur = 0, const QString& title = {}, const QString& author = {}) {
        callbacks.state(PlayerReport{state, pos, dur, title, author});
    }
    QStringList log;
    bool mounted_ = false;
};

// Timers the test fires by hand: each set one waits under its id until fired or cleared.
struct SteppedTimers {
    struct Pending {
        double ms;
        std::function<void()> action;
    };
    QMap<int, Pending> pending;
    int next = 1;

    std::function<int(double, std::function<void()>)> set() {
        return [this](double ms, std::function<void()> action) {
            pending.insert(next, {ms, std::move(action)});
            return next++;
        };
    }
    std::function<void(int)> clear() {
        return [this](int id) { pending.remove(id); };
    }
    // Fires every pending timer of `ms` milliseconds; gives how many fired.
    int fire(double ms) {
        int fired = 0;
        for (const int id : pending.keys()) {
            if (!pending.contains(id) || pending[id].ms != ms) continue;
            const auto action = pending.take(id).action;
            action();
            ++fired;
        }
        return fired;
    }
};

} // namespace vetra::test
