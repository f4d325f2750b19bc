#pragma once

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Summary/Views/SummaryTile.h"

#include "Support/HeldAsks.h"
#include "Support/TempDir.h"

#include <memory>

namespace vetra::test {

constexpr double kTileNow = 1'741'780'800'000; // 2025-03-12T12:00:00Z

inline LiveSession summarySession(const char* id, LiveActivity activity, std::optional<WaitReason> wait,
                                  const char* tool = nullptr) {
    LiveSession s;
    s.id = QString::fromUtf8(id);
    s.folder = QStringLiteral("repo-") + s.id;
    s.activity = activity;
    s.waitingFor = wait;
    s.lastActivityAt = kTileNow - 60'000;
    s.turns = 2;
    if (tool) s.tool = QString::fromUtf8(tool);
    return s;
}

// The summary service over stand-in sources that record every action, a store in a temporary
// folder and the panel's context, with the tile over it.
struct SummaryRig {
    TempDir dir;
    VetraStore store{dir.path()};
    TileContext ctx;
    QList<LiveSession> live;
    std::function<void(const QList<LiveSession>&)> publish;
    int listeners = 0;
    QList<Summary::Ask> asks;
    // Tells the service the asks changed, as the approval service's queue does.
    std::function<void()> asksChanged;
    QList<std::pair<int, bool>> answered;
    QList<QString> toasts, terminals, tabs, sessionsOpened;
    QList<DayEvent> events;
    std::optional<QString> joinFails;
    QList<QString> joined;
    int stops = 0;
    std::function<void(const QString&)> downloaded;
    std::function<void(const Fired&)> fired;
    std::unique_ptr<SummaryTile> tile;
    std::unique_ptr<SummaryService> service;
    double nowMs = kTileNow;

    SummaryService& make() {
        SummaryService::Sources s;
        s.now = [this] { return nowMs; };
        s.sessions = [this] { return live; };
        s.watchSessions = [this](std::function<void(const QList<LiveSession>&)> l) {
            ++listeners;
            publish = std::move(l);
            return Subscription([] {});
        };
        s.events = [this] { return events; };
        s.asks = [this] { return asks; };
        s.watchAsks = [this](std::function<void()> l) {
            asksChanged = std::move(l);
            return Subscription([] {});
        };
        // An answered request leaves the queue, as the approval service drops it.
        s.decideRequest = [this](int id, bool allow) {
            for (qsizetype i = 0; i < asks.size(); ++i)
                if (asks[i].requestId == id) {
                    answered.append({id, allow});
                    asks.removeAt(i);
                    if (asksChanged) asksChanged();
                    return true;
                }
            return false;
        };
        s.decideSession = [](const QString&, bool) { return false; };
        s.openTerminal = [this](const LiveSession& l) { terminals.append(l.id); };
        s.openSession = [this](const QString& id) { sessionsOpened.append(id); };
        s.openTab = [this](const QString& id) { tabs.append(id); };
        s.join = [this](const DayEvent& e) {
            joined.append(e.id);
            return joinFails;
        };
        s.stopRing = [this] { ++stops; };
        s.toast = [this](const QString& t, double) { toasts.append(t); };
        s.onDownloaded = [this](std::function<void(const QString&)> h) { downloaded = std::move(h); };
        s.onFired = [this](std::function<void(const Fired&)> h) { fired = std::move(h); };
        s.focusMinutes = [] { return qint64(50); };
        tile.reset();
        service = std::make_unique<SummaryService>(SummaryService::Deps{std::move(s), &store, &ctx});
        service->start();
        tile = std::make_unique<SummaryTile>(*service);
        return *service;
    }
    void openPanel() {
        ctx.setPanelOpen(true);
        tile->panelOpened(ctx);
    }
    Summary::Item needRow() const { return service->board().needs.value(0); }
};

} // namespace vetra::test
