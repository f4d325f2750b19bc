#include "VetraNative/Summary/SummaryAppSources.h"

#include "VetraCore/Music/NowPlayingRecord.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Calls/CallPeek.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Music/NowPlaying.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QPointer>

namespace vetra {

namespace {

// A watch of one signal of `sender`, while it lives.
template <typename Sender, typename Signal>
std::function<Subscription(std::function<void()>)> hearing(Sender* sender, Signal signal) {
    QPointer<Sender> from(sender);
    return [from, signal](std::function<void()> heard) {
        if (!from) return Subscription();
        const QMetaObject::Connection c = QObject::connect(from.data(), signal, from.data(), [heard] { heard(); });
        return Subscription([c] { QObject::disconnect(c); });
    };
}

} // namespace

SummaryService::Sources summaryAppSources(TileContext& ctx, SessionStore* sessions, std::function<PanelModel*()> model, CallPeek* calls,
                                          ApprovalService* approvals, DownloadsWatcher* downloads,
                                          UsageService* usage, DayService* day, EdsEventReader* reader,
                                          CallWatch* callWatch, NowPlayingService* nowPlaying, TimeEngine* time) {
    QPointer<CallWatch> watch(callWatch);
    QPointer<DayService> days(day);
    QPointer<EdsEventReader> ticks(reader);
    QPointer<DownloadsWatcher> watcher(downloads);
    QPointer<UsageService> meters(usage);
    QPointer<SessionStore> store(sessions);
    QPointer<CallPeek> peek(calls);
    QPointer<ApprovalService> approve(approvals);
    QPointer<TimeEngine> engine(time);
    SummaryService::Sources s;
    s.sessions = [store] { return store ? store->sessions() : QList<LiveSession>(); };
    s.watchSessions = [store](std::function<void(const QList<LiveSession>&)> listener) {
        return store ? store->addListener(std::move(listener)) : Subscription();
    };
    s.events = [days] { return days ? days->view().events : QList<DayEvent>(); };
    s.time = [engine]() -> std::optional<TimeState> {
        if (engine) return engine->state();
        return std::nullopt;
    };
    // What plays, as the now-playing service tells the notch, with the desktop player's own
    // app (its desktop id) so the row wears that app's icon; the app's own player and the
    // sample track name none.
    QPointer<NowPlayingService> playing(nowPlaying);
    s.music = [playing]() -> std::optional<Summary::Music> {
        const auto card = NotchNowPlaying::islandCard(playing.data());
        if (!card || !card->playing) return std::nullopt;
        std::optional<QString> app;
        if (playing && !NotchNowPlaying::fake() && playing->live() == MusicLive::Source::external && playing->notch())
            if (const auto id = SourceTag::of(*playing->notch()).desktopId; id && !id->isEmpty()) app = id;
        return Summary::Music{card->title, card->artist, app};
    };
    s.call = [watch] { return watch ? watch->state() : std::optional<CallState>(); };
    s.downloads = [watcher] { return watcher ? watcher->active() : QList<Download>(); };
    s.usage = [meters]() -> std::optional<ClaudeUsage::Report> {
        if (!meters) return std::nullopt;
        return meters->report();
    };
    s.asks = [approve] { return approve ? approve->held() : QList<HeldAsk>(); };
    s.watchAsks = [approve](std::function<void()> heard) {
        if (!approve) return Subscription();
        const QMetaObject::Connection c =
            QObject::connect(approve, &ApprovalService::queueChanged, approve, [heard] { heard(); });
        return Subscription([c] { QObject::disconnect(c); });
    };
    // What the board is read from, heard as it changes: a change of one of them would else
    // show only at the next minute's build.
    if (day) s.watchChanges.append(hearing(day, &DayService::viewChanged));
    if (time) s.watchChanges.append(hearing(time, &TimeEngine::stateChanged));
    if (nowPlaying) s.watchChanges.append(hearing(nowPlaying, &NowPlayingService::updated));
    if (downloads) s.watchChanges.append(hearing(downloads, &DownloadsWatcher::changed));
    if (usage) s.watchChanges.append(hearing(usage, &UsageService::reportChanged));
    s.decideRequest = [approve](int id, bool allow) { return approve && approve->decide(id, allow); };
    s.decideSession = [approve](const QString& session, bool allow) { return approve && approve->decide(session, allow); };
    s.openTerminal = [model](const LiveSession& session) {
        if (PanelModel* m = model()) m->askTerminal(session);
    };
    s.openSession = [model](const QString& id) {
        PanelModel* m = model();
        if (!m) return;
        const PanelPlace from = m->place();
        m->request(PanelEntry::pet, std::nullopt, id);
        m->jump(from, PanelPlace::session(id));
    };
    TileContext* context = &ctx;
    s.openTab = [context](const QString& id) {
        context->selectTab(id, true, true, true);
    };
    s.openCall = [peek, watch] {
        if (!peek || !watch) return;
        if (const auto& call = watch->state()) peek->bringToFront(call->app);
    };
    s.join = [days](const DayEvent& e) -> std::optional<QString> {
        if (!days) return QStringLiteral("Could not open the meeting link.");
        return days->join(e);
    };
    s.stopRing = [engine] {
        if (engine) engine->act(TimeAction::plain(TimeAction::Kind::ringStop));
    };
    s.toast = [context](const QString& text, double seconds) { context->toast(text, seconds); };
    s.dayPanelOpened = [days] {
        if (days) days->panelOpened();
    };
    s.dayPanelClosed = [days] {
        if (days) days->panelClosed();
    };
    s.onDownloaded = [watcher](std::function<void(const QString&)> heard) {
        if (watcher)
            QObject::connect(watcher, &DownloadsWatcher::finished, watcher, [heard](const Download& d) { heard(d.name); });
    };
    s.onFired = [engine](std::function<void(const Fired&)> heard) {
        if (engine) engine->addFiredListener(std::move(heard));
    };
    s.focusMinutes = [engine]() -> qint64 {
        return engine ? engine->state().focus.focusMin : 25;
    };
    // The reader outlives the run; what the summary hears goes with the run's day.
    s.onTicked = [ticks, days](std::function<void(const QString&)> heard) {
        if (ticks && days)
            QObject::connect(ticks, &EdsEventReader::ticked, days, [heard](const QString& title) { heard(title); });
    };
    return s;
}

} // namespace vetra
