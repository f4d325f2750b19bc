#include "VetraNative/Calls/CallPeek.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Calls/CallWatch.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTimer>

namespace vetra {

CallPeek::CallPeek(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.now) deps_.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
}

QSet<qint64> CallPeek::pidsOf(const CallApp& app) const {
    QSet<qint64> pids;
    if (!deps_.processes) return pids;
    QHash<qint64, CallProcesses::Process> table;
    for (const auto& p : deps_.processes->processes())
        table.insert(p.pid, p);
    const qint64 self = deps_.processes->selfPid();
    for (const auto& p : table)
        if (CallWatch::knownApp(p.pid, table, self) == app.bundleId) pids.insert(p.pid);
    return pids;
}

std::optional<CallWindows::Window> CallPeek::windowOf(const CallApp& app) const {
    if (!deps_.windows) return std::nullopt;
    const QList<CallWindows::Window> windows = deps_.windows->windows(pidsOf(app));
    if (windows.isEmpty()) return std::nullopt;
    // The window that shows the call, when a title says so; else the app's first window.
    for (const auto& w : windows)
        if (CallSite::named(w.title)) return w;
    return windows.first();
}

void CallPeek::show(CallPeekHost& host) {
    const std::optional<CallState> state = deps_.state ? deps_.state() : std::nullopt;
    if (!state) return;
    const bool trusted = deps_.windows && deps_.windows->available();
    const CallCard card = CallCard::make(*state, deps_.now(), trusted, host.awayReason().has_value());
    const CallState call = *state; // the card acts on the call as it was when shown
    QPointer<CallPeek> self(this);

    PeekAsk ask;
    ask.title = card.title;
    ask.sub = card.sub;
    ask.ms = CallCard::ms;
    ask.yes = card.yes;
    ask.no = card.no;
    ask.approve = [self, call, mute = card.mute] {
        if (!self) return;
        if (mute)
            self->press(*mute, call.app);
        else
            self->bringToFront(call.app);
    };
    ask.deny = [self, call, leave = card.leave] {
        if (self && leave) self->press(*leave, call.app);
    };
    ask.urgent = false;
    ask.id = CallCard::id;
    ask.other = [self, call] {
        if (self) self->bringToFront(call.app);
    };
    ask.hold = false;
    ask.tone = NoticeGlow::Tone::info();
    if (card.offersHide) {
        CallPeekHost* h = &host;
        std::weak_ptr<const int> hostAlive = host.lifetime();
        ask.more = std::pair{QStringLiteral("Hide pill"), std::function<void()>([self, h, hostAlive] {
                                 if (!self || hostAlive.expired()) return;
                                 self->hidPill_ = true;
                                 h->toggleMeeting();
                             })};
    }
    ask.color = CallCard::color;
    if (deps_.icon) {
        const QImage image = deps_.icon(call);
        if (!image.isNull()) ask.image = std::make_shared<const QImage>(image);
    }
    ask.escapable = false;
    if (deps_.ask) deps_.ask(ask);
}

void CallPeek::bringToFront(const CallApp& app) {
    if (Env::offscreen()) return;
    if (const auto w = windowOf(app)) deps_.windows->activate(w->id);
}

void CallPeek::press(const CallShortcut& shortcut, const CallApp& app) {
    if (Env::offscreen() || !deps_.windows || !deps_.windows->available()) return;
    const auto target = windowOf(app);
    if (!target) return;
    deps_.windows->activate(target->id);
    const QSet<qint64> pids = pidsOf(app);
    QPointer<CallPeek> self(this);
    QTimer::singleShot(keyDelayMs, this, [self, shortcut, pids] {
        if (!self) return;
        // Only into the call app: when another window is in front, the keystroke is dropped.
        const auto active = self->deps_.windows->active();
        if (!active || !pids.contains(active->pid)) return;
        self->deps_.windows->postKey(shortcut.keysym, shortcut.modifiers);
    });
}

void CallPeek::ended(CallPeekHost& host) {
    if (!hidPill_) return;
    hidPill_ = false;
    if (host.awayReason() == CallPeekHost::Away::meeting) host.toggleMeeting();
}

} // namespace vetra
