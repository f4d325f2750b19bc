#pragma once

#include "FakeCalendarStore.h"
#include "../../VetraCore/Connections/FakeHTTP.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <memory>
#include <QCoroTask>

namespace vetra::test {

// Remembers what it was asked to open and answers as told.
class FakeOpener : public UrlOpener {
public:
    QStringList opened;
    std::optional<QString> answer;
    std::optional<QString> open(const QString& url, const QStringList& schemes) override {
        const auto scheme = schemeOf(url);
        if (!scheme || !schemes.contains(*scheme)) return cannotOpenSentence();
        if (answer) return answer;
        opened << url;
        return std::nullopt;
    }
};

class FakeGcalAuth : public GcalAuth {
public:
    QCoro::Task<QString> accessToken() override { co_return QStringLiteral("token"); }
    QCoro::Task<QString> forceRefresh() override { co_return QStringLiteral("token"); }
};

// A day service over fakes, with a clock the test moves.
struct DayRig {
    static constexpr double start = 1'747'210'800'000; // 2025-05-14T08:20:00Z, a Wednesday

    TempDir dir;
    TempDir vault;
    FakeCalendarStore store;
    std::unique_ptr<EdsEventReader> reader;
    VetraStore kv{dir.file(QStringLiteral("data"))};
    FakeHTTP http;
    FakeGcalAuth auth;
    FakeOpener opener;
    double clock = start;
    DayService::GoogleFacts google;
    QMap<QString, QString> secrets;
    QString vaultPath;
    bool panelOpen = false;
    std::function<void(const QList<ConnectionId>&)> connectionListener;
    std::function<void()> wake, clockJump;
    QStringList logs;
    std::unique_ptr<DayService> service;

    explicit DayRig(std::function<void(DayService::Deps&)> adjust = {}) {
        QDir().mkpath(dir.file(QStringLiteral("data")));
        reader = std::make_unique<EdsEventReader>(store, [this] { return clock; });
        DayService::Deps d;
        d.reader = reader.get();
        d.store = &kv;
        d.http = &http;
        d.gcalAuth = &auth;
        d.opener = &opener;
        d.now = [this] { return clock; };
        d.cal = [] { return LocalCal(QByteArrayLiteral("Europe/Berlin")); };
        d.timeZone = [] { return QStringLiteral("Europe/Berlin"); };
        d.google = [this] { return google; };
        d.secret = [this](const QString& key) -> std::optional<QString> {
            if (!secrets.contains(key)) return std::nullopt;
            return secrets.value(key);
        };
        d.notesVault = [this] { return vaultPath; };
        d.panelOpen = [this] { return panelOpen; };
        d.watchConnections = [this](std::function<void(const QList<ConnectionId>&)> fn) {
            connectionListener = std::move(fn);
            return Subscription();
        };
        d.watchWake = [this](std::function<void()> fn) {
            wake = std::move(fn);
            return Subscription();
        };
        d.watchClock = [this](std::function<void()> fn) {
            clockJump = std::move(fn);
            return Subscription();
        };
        d.log = [this](const QString& line) { logs << line; };
        d.gcalApi = QStringLiteral("https://calendar.test/v3");
        d.githubApi = QStringLiteral("https://github.test");
        d.firstRefreshMs = 3600000;
        if (adjust) adjust(d);
        service = std::make_unique<DayService>(std::move(d));
    }
    ~DayRig() {
        // Reads left hanging answer while the service still lives, then the loop settles.
        store.release();
        if (service) waitFor([this] { return !service->gathering(); }, 5000);
        turnTheLoop();
    }

    DayView refresh(bool force = true) { return *run(service->refresh(force)).value; }

    static RawEvent rawEvent(const QString& uid, double start, double minutes, const QString& title = QString()) {
        RawEvent e;
        e.id = EdsEventMap::refId({QStringLiteral("work"), uid, QString()});
        e.calendar = QStringLiteral("Work");
        e.title = title.isEmpty() ? uid : title;
        e.start = Gcal::iso(start);
        e.end = Gcal::iso(start + minutes * 60000);
        e.attendees = 0;
        e.declined = false;
        return e;
    }
    static StoreTodo todo(const QString& uid, std::optional<double> due, const QString& title = QString()) {
        StoreTodo t;
        t.id = EdsEventMap::refId({QStringLiteral("tasks"), uid, QString()});
        t.listId = QStringLiteral("tasks");
        t.list = QStringLiteral("Personal");
        t.color = QStringLiteral("#62a0ea");
        t.title = title.isEmpty() ? uid : title;
        t.due = due;
        t.hasTime = due.has_value();
        return t;
    }
};

} // namespace vetra::test
