#include "VetraNative/Sessions/SessionStore.h"

#include "VetraCore/Sessions/LiveSessionJSON.h"
#include "VetraCore/Sessions/Ranking.h"
#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Support/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace vetra {

namespace {

LiveTailItem tailItem(LiveTailItem::Kind kind, std::optional<QString> name, const QString& text, double at) {
    LiveTailItem t;
    t.kind = kind;
    t.name = std::move(name);
    t.text = text;
    t.at = at;
    return t;
}

QList<LiveSession> templates(double now) {
    const QString home = QDir::homePath() + QStringLiteral("/code/");
    QList<LiveSession> out;

    LiveSession a;
    a.id = QStringLiteral("7f1c2a90-0000-4000-8000-000000000001");
    a.folder = QStringLiteral("checkout-api");
    a.model = QStringLiteral("Opus");
    a.startedAt = now - 3600000;
    a.lastActivityAt = now - 4000;
    a.tokens = 184220;
    a.turns = 12;
    a.activity = LiveActivity::tool;
    a.detail = QStringLiteral("Bash pnpm test --filter payments");
    a.tool = QStringLiteral("Bash");
    a.host = SessionHost{QStringLiteral("GNOME Terminal"), true};
    a.said = QStringLiteral("Reading the worker and its tests first.");
    a.tail = {tailItem(LiveTailItem::Kind::prompt, std::nullopt,
                       QStringLiteral("make the refund worker idempotent"), now - 600000),
              tailItem(LiveTailItem::Kind::text, std::nullopt,
                       QStringLiteral("Reading the worker and its tests first."), now - 590000),
              tailItem(LiveTailItem::Kind::tool, QStringLiteral("Bash"),
                       QStringLiteral("pnpm test --filter payments"), now - 4000)};

    LiveSession b;
    b.id = QStringLiteral("7f1c2a90-0000-4000-8000-000000000002");
    b.folder = QStringLiteral("vetra");
    b.model = QStringLiteral("Sonnet");
    b.startedAt = now - 1200000;
    b.lastActivityAt = now - 2000;
    b.tokens = 52900;
    b.turns = 4;
    b.activity = LiveActivity::thinking;
    b.detail = QStringLiteral("read Grep");
    b.host = SessionHost{QStringLiteral("Ghostty"), false};
    b.tail = {tailItem(LiveTailItem::Kind::prompt, std::nullopt,
                       QStringLiteral("why does the peek wrap mid-word"), now - 300000)};

    LiveSession c;
    c.id = QStringLiteral("7f1c2a90-0000-4000-8000-000000000003");
    c.folder = QStringLiteral("ledger-web");
    c.model = QStringLiteral("Opus");
    c.startedAt = now - 7200000;
    c.lastActivityAt = now - 30000;
    c.tokens = 310004;
    c.turns = 21;
    c.activity = LiveActivity::waiting;
    c.detail = QStringLiteral("Should the export keep the old CSV columns?");
    c.tool = QStringLiteral("AskUserQuestion");
    c.waitingFor = WaitReason::answer;
    c.waitKey = QStringLiteral("tu_fake_q");
    c.host = SessionHost{QStringLiteral("Konsole"), true};
    c.said = QStringLiteral("The export has two consumers: the accountant's sheet and the bank upload.");
    c.questions = QList<LiveQuestion>();
    c.tail = {tailItem(LiveTailItem::Kind::prompt, std::nullopt,
                       QStringLiteral("add a GST column to the export"), now - 900000),
              tailItem(LiveTailItem::Kind::text, std::nullopt,
                       QStringLiteral("The export has two consumers."), now - 60000)};

    for (LiveSession* s : {&a, &b, &c}) {
        s->agent = AgentKind::claude;
        s->cwd = home + s->folder;
        s->source = LiveSession::Source::both;
        out.append(*s);
    }
    return out;
}

// Revealed (controls and invisible format characters shown, not obeyed) only when it holds
// one, so a plain text keeps its own storage.
void reveal(QString& text) {
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Category k = c.category();
        return c.unicode() >= 0x20 && c.unicode() != 0x7F && k != QChar::Other_Format && k != QChar::Other_Control &&
               k != QChar::Separator_Line && k != QChar::Separator_Paragraph;
    });
    if (!plain) text = Text::revealed(text);
}
void reveal(std::optional<QString>& text) {
    if (text) reveal(*text);
}

// A session as the agents screen draws it: the texts that come from the agent's transcript
// and show as one line (its model, tool, step and call) are revealed, so a direction mark or a
// line break in them cannot make them read as something else. Prose (the plan, the questions)
// keeps its lines, and the folder its own characters: the card and the page reveal it as every
// view shows a folder, and a folder revealed twice would show its line break as a pilcrow.
LiveSession forScreen(LiveSession s) {
    reveal(s.detail);
    reveal(s.model);
    reveal(s.tool);
    reveal(s.call);
    for (LiveTailItem& item : s.tail) {
        reveal(item.name);
        if (item.kind == LiveTailItem::Kind::tool) reveal(item.text);
    }
    return s;
}

} // namespace

SessionStore::SessionStore(QObject* parent) : QObject(parent) {}

SessionStore::~SessionStore() {
    if (watcher_) watcher_->stop();
    watcher_.reset();
}

Subscription SessionStore::addListener(Listener listener) { return listeners_.add(std::move(listener)); }

void SessionStore::start() {
    if (started_) return;
    started_ = true;
    const qint64 count = Env::fakeSessions();
    if (count >= 1) {
        apply(fakes(int(std::min<qint64>(count, 10000)), Env::flag(QStringLiteral("VETRA_FAKE_WORKING")),
                    double(QDateTime::currentMSecsSinceEpoch())));
        return;
    }
    // The guard is made here, on the store's thread; the watcher's thread only carries it.
    const QPointer<QObject> receiver(this);
    auto publish = [receiver, store = this](const QList<LiveSession>& list) {
        SerialQueue::onMain(receiver, [store, list] { store->apply(list); });
    };
    watcher_ = std::make_unique<SessionWatcher>(SessionHomes::fromEnvironment(), publish, onClaudeFiles);
    watcher_->start();
    show();
}

void SessionStore::apply(const QList<LiveSession>& list) {
    sessions_ = list;
    show();
    if (Env::log()) {
        QStringList parts;
        for (const auto& s : list)
            parts.append(Text::revealed(s.folder) + u'[' + rawValue(s.activity) +
                         (s.waitingFor ? u'/' + rawValue(*s.waitingFor) : QString()) + u']');
        vlog(QStringLiteral("sessions: ") + (list.isEmpty() ? QStringLiteral("none") : parts.join(u' ')));
    }
    if (const auto path = Env::snapshotPath()) write(list, *path);
    listeners_.call(list);
}

void SessionStore::show() {
    const bool visible = agentsScreenShowing && agentsScreenShowing();
    if (visible != eager_) {
        eager_ = visible;
        if (watcher_) watcher_->setEager(visible);
    }
    if (!visible) return;
    QList<LiveSession> shown;
    shown.reserve(sessions_.size());
    for (const LiveSession& s : sessions_)
        shown.append(forScreen(s));
    if (!Ranking::same(onScreen_, shown)) {
        onScreen_ = std::move(shown);
        emit onScreenChanged();
    }
}

QList<LiveSession> SessionStore::fakes(int count, double now) {
    const QList<LiveSession> base = templates(now);
    QList<LiveSession> out;
    for (int i = 0; i < count; ++i) {
        LiveSession s = base[i % 3];
        if (i >= 3) {
            s.id += u'-' + QString::number(i);
            s.folder += u'-' + QString::number(i);
        }
        out.append(s);
    }
    Ranking::assignColors(out);
    return out;
}

QList<LiveSession> SessionStore::fakes(int count, bool working, double now) {
    QList<LiveSession> out = fakes(count, now);
    if (working)
        for (auto& s : out) {
            s.activity = LiveActivity::tool;
            s.tool = QStringLiteral("Edit");
            s.waitingFor.reset();
        }
    return out;
}

bool SessionStore::write(const QList<LiveSession>& list, const QString& path) {
    // The store's own form: sorted keys, two-space indents, "/" written as "\/", no final
    // line feed.
    const auto json = toJSON(list);
    const auto bytes = json ? json->write(JSONWriteOptions::store()) : std::nullopt;
    if (!bytes) return false;
    // The file holds what agents said and plan to run: written private to the user.
    return writeFileAtomically(QFileInfo(path).absoluteFilePath(), *bytes);
}

} // namespace vetra
