#include "VetraNative/Summary/SummaryService.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"

#include <QPointer>

namespace vetra {

SummaryService::SummaryService(Deps deps, QObject* parent)
    : QObject(parent), sources_(std::move(deps.sources)), store_(*deps.store), ctx_(*deps.ctx) {
    if (!sources_.now) sources_.now = [] { return Clock::now(); };
    cleared_ = store_.decode<Summary::Cleared>(Summary::Cleared::storeKey()).value_or(Summary::Cleared());
    // The head's meta is read on every paint of the card: it is worked out again only when
    // what the board is built from changed.
    connect(this, &SummaryService::changed, this, [this] { meta_.reset(); });
}

SummaryService::~SummaryService() = default;

void SummaryService::start() {
    if (started_) return;
    started_ = true;
    QPointer<SummaryService> self(this);
    // A held ask makes its session wait on the board: a new one, or one answered, changes it.
    if (sources_.watchAsks)
        asksWatch_ = sources_.watchAsks([self] {
            if (self) emit self->changed();
        });
    for (const auto& watchChange : std::as_const(sources_.watchChanges))
        if (watchChange)
            changeWatches_.append(watchChange([self] {
                if (self) emit self->changed();
            }));
    if (sources_.onDownloaded)
        sources_.onDownloaded([self](const QString& name) {
            if (!self) return;
            self->log_.downloaded(name, self->now());
            emit self->changed();
        });
    if (sources_.onFired)
        sources_.onFired([self](const Fired& fired) {
            if (!self || fired.kind != Fired::Kind::focus || fired.late) return;
            self->log_.focused(self->sources_.focusMinutes ? self->sources_.focusMinutes() : 25, fired.at);
            emit self->changed();
        });
    if (sources_.onTicked)
        sources_.onTicked([self](const QString& title) {
            if (!self) return;
            self->log_.ticked(title, self->now());
            emit self->changed();
        });
}

double SummaryService::now() const { return sources_.now(); }

void SummaryService::stage(const Summary::Input& input) {
    staged_ = input;
    emit changed();
}

Summary::Input SummaryService::input(double now) const {
    Summary::Input in(now);
    in.sessions = sessions_;
    if (sources_.events) in.events = sources_.events();
    if (sources_.time) in.time = sources_.time();
    if (sources_.music) in.music = sources_.music();
    if (sources_.call) in.call = sources_.call();
    if (sources_.downloads) in.downloads = sources_.downloads();
    if (sources_.usage) in.usage = sources_.usage();
    if (sources_.asks) in.asks = sources_.asks();
    in.log = log_.items;
    return in;
}

Summary::Board SummaryService::board(double now) const {
    Summary::Input in = staged_ ? *staged_ : input(now);
    in.cleared = cleared_;
    Summary::Board b = Summary::build(in);
    ++builds_;
    return b;
}

Summary::Board SummaryService::board() const {
    const double at = now();
    Summary::Board b = board(at);
    const double shownAt = staged_ ? staged_->now : at;
    meta_ = Meta{b.meta(), shownAt, WallClock::nextMinute(shownAt)};
    return b;
}

QString SummaryService::meta() const {
    const double at = staged_ ? staged_->now : now();
    if (!meta_ || at < meta_->from || at >= meta_->until) {
        const Summary::Board b = board(at);
        meta_ = Meta{b.meta(), at, WallClock::nextMinute(at)};
    }
    return meta_->text;
}

void SummaryService::take(const QList<LiveSession>& sessions) {
    // Fields the board does not show (token counts, activity times) change nothing.
    if (Summary::sessionsKey(sessions) == Summary::sessionsKey(sessions_)) return;
    sessions_ = sessions;
    emit changed();
}

void SummaryService::panelOpened() {
    ++opens_;
    meta_.reset(); // what the board reads may have changed unheard while the panel was closed
    emit opened();
    if (sources_.watchSessions && !wired_) {
        wired_ = true;
        QPointer<SummaryService> self(this);
        watch_ = sources_.watchSessions([self](const QList<LiveSession>& list) {
            // While the panel is closed nothing is drawn; the next opening takes the list.
            if (self && self->ctx_.panelOpen()) self->take(list);
        });
    }
    if (sources_.sessions) take(sources_.sessions());
    if (sources_.dayPanelOpened) sources_.dayPanelOpened();
}

void SummaryService::panelClosed() {
    if (sources_.dayPanelClosed) sources_.dayPanelClosed();
}

std::optional<LiveSession> SummaryService::sessionOf(const Summary::Item& item) const {
    if (item.target.kind != Summary::Target::Kind::session) return std::nullopt;
    for (const LiveSession& s : sessions_)
        if (s.id == item.target.id) return s;
    return std::nullopt;
}

void SummaryService::decide(const Summary::Item& item, bool allow) {
    if (item.target.kind != Summary::Target::Kind::session) return;
    // The request the row shows is answered by its number, never another of the session's.
    const bool answered = item.requestId ? sources_.decideRequest && sources_.decideRequest(*item.requestId, allow)
                                         : sources_.decideSession && sources_.decideSession(item.target.id, allow);
    if (answered) {
        if (sources_.toast) sources_.toast(allow ? QStringLiteral("Approved") : QStringLiteral("Denied"), 2.6);
        return;
    }
    const auto session = sessionOf(item);
    if (!session) return;
    const QString host = session->host && !session->host->app.isEmpty() ? session->host->app
                         : session->agent == AgentKind::cursor       ? QStringLiteral("Cursor")
                                                                      : QStringLiteral("its terminal");
    if (sources_.toast) sources_.toast(QStringLiteral("Answer it in ") + host, 2.6);
    if (sources_.openTerminal) sources_.openTerminal(*session);
}

void SummaryService::terminal(const Summary::Item& item) {
    if (const auto session = sessionOf(item); session && sources_.openTerminal) sources_.openTerminal(*session);
}

void SummaryService::open(const Summary::Item& item) {
    switch (item.target.kind) {
    case Summary::Target::Kind::session:
        if (sources_.openSession) sources_.openSession(item.target.id);
        break;
    case Summary::Target::Kind::tab:
        if (sources_.openTab) sources_.openTab(item.target.id);
        break;
    case Summary::Target::Kind::call:
        if (sources_.openCall) sources_.openCall();
        break;
    }
}

void SummaryService::join(const Summary::Item& item) {
    QString id = item.id;
    if (id.startsWith(QLatin1String("meet:"))) id = id.mid(5);
    if (!sources_.events || !sources_.join) return;
    for (const DayEvent& e : sources_.events()) {
        if (e.id != id) continue;
        if (const auto failed = sources_.join(e); failed && sources_.toast) sources_.toast(*failed, 2.6);
        return;
    }
}

void SummaryService::stopRing() {
    if (sources_.stopRing) sources_.stopRing();
}

void SummaryService::clearDone() {
    cleared_.clearAll(now());
    save();
    emit changed();
}

void SummaryService::dismiss(const Summary::Item& item) {
    cleared_.dismiss(item, now());
    save();
    emit changed();
}

void SummaryService::save() { store_.encode(Summary::Cleared::storeKey(), cleared_); }

} // namespace vetra
