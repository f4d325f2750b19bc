// The body of every refresh: the four kinds of source read side by side, each within its
// deadline, merged into one day.
#include "VetraNative/Day/DayService.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraNative/Day/DayDeadline.h"
#include "VetraNative/Day/EdsEventReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vetra {

namespace {

std::optional<QString> gatherReadUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString gatherTrimBlanks(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
    while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
    return text.mid(a, b - a);
}

} // namespace

QString DayService::lateSentence(DaySourceId id) const {
    return DaySources::label(id) + QStringLiteral(" did not answer in time. The last good list stays until it does.");
}

QCoro::Task<DayView> DayService::gather() {
    const double started = now();
    const QString tz = deps_.timeZone();
    const Gcal::Window window = Gcal::dayWindow(started, tz);
    const int deadline = deps_.sourceDeadlineMs;
    const auto alive = alive_;

    // Google, the vault and GitHub run while the desktop calendar is read.
    auto google = DayDetail::within(gatherGoogle(window, tz), deadline);
    auto vault = DayDetail::within(gatherVault(started), deadline);
    auto github = DayDetail::within(gatherGithub(), deadline);
    const auto kitRead = co_await DayDetail::within(gatherEds(started), deadline);
    const auto googleRead = co_await std::move(google);
    const auto vaultRead = co_await std::move(vault);
    const auto githubRead = co_await std::move(github);
    if (!*alive) co_return DayView::empty();

    // (No conditional operator over these values in a coroutine: g++ 12 destroys such a
    // temporary twice.)
    KitResult kit;
    if (kitRead) kit = *kitRead;
    else kit = kitTimedOut();
    GoogleResult g;
    if (googleRead) g = *googleRead;
    else g = googleTimedOut();
    VaultResult v;
    if (vaultRead) v = *vaultRead;
    else v = vaultTimedOut();
    GithubResult gh;
    if (githubRead) gh = *githubRead;
    else gh = githubTimedOut();

    // The tables from a line of the day to where it lives are the day's own: rebuilt by every
    // gathering, keeping only what was added by hand since it began.
    QMap<QString, QString> reminders = kit.targets;
    for (const QString& id : std::as_const(addedSinceGather_))
        if (!reminders.contains(id) && reminderTargets_.contains(id)) reminders.insert(id, reminderTargets_.value(id));
    addedSinceGather_.clear();
    reminderTargets_ = reminders;
    checkboxTargets_ = v.targets;

    const Gcal::SplitCounts kitSplit = Gcal::splitCounts(kit.events, window);
    const Gcal::SplitCounts googleSplit = Gcal::splitCounts(g.events, window);
    auto merged = Gcal::mergeEvents(std::move(kit.events), std::move(g.events));
    Gcal::Split split = Gcal::splitDays(std::move(merged.events), window);

    QList<DaySourceStatus> sources;
    for (DaySourceStatus s : kit.sources) {
        if (s.id == DaySourceId::calendar && s.state == DaySourceState::ok) {
            s.detail = DayRules::eventCount(kitSplit.today, QStringLiteral("today"));
            s.count = kitSplit.today;
        }
        sources << s;
    }
    if (g.source.state == DaySourceState::ok) {
        g.source.detail = DayRules::googleDetail(googleSplit.today, googleSplit.tomorrow, g.calendars, g.skipped);
        g.source.count = googleSplit.today;
    }
    sources << g.source << v.source << gh.source;

    DayView out;
    out.items = DayRules::orderItems(kit.items + v.items + gh.items, deps_.cal());
    out.events = std::move(split.today);
    out.tomorrow = std::move(split.tomorrow);
    out.later = std::move(split.later);
    out.sources = sources;
    out.fetchedAt = now();
    out.refreshing = false;
    co_return out;
}

QCoro::Task<DayService::KitResult> DayService::gatherEds(double at) {
    KitResult r;
    EdsEventReader* reader = deps_.reader;
    int remindersCode = EdsEventMap::unavailableStatus;
    int eventsCode = EdsEventMap::unavailableStatus;
    // A read the deadline gave up on still runs to its end, perhaps after the day has gone.
    const auto alive = alive_;
    if (reader) {
        remindersCode = co_await reader->status(EdsEventReader::reminders);
        if (!*alive) co_return r;
        eventsCode = co_await reader->status(EdsEventReader::events);
        if (!*alive) co_return r;
    }
    const auto remindersAuth = EdsEventMap::authState(remindersCode);
    const auto eventsAuth = EdsEventMap::authState(eventsCode);
    if (remindersAuth.state != DaySourceState::ok) {
        r.sources << DaySourceStatus(DaySourceId::reminders, remindersAuth.state, remindersAuth.detail, 0,
                                     remindersAuth.retryable);
    } else {
        const QList<StoreTodo> todos = co_await reader->incompleteReminders(std::nullopt, std::nullopt);
        if (!*alive) co_return r;
        QList<RawReminder> raw;
        raw.reserve(todos.size());
        for (const StoreTodo& t : todos) raw << EdsEventReader::rawOf(t);
        const LocalCal cal = deps_.cal();
        const auto selection = EdsEventMap::selectReminders(raw, at, 6, 6, cal);
        r.items = EdsEventMap::mapReminders(selection.chosen, at, cal);
        for (qsizetype i = 0; i < r.items.size(); ++i) r.targets.insert(r.items[i].id, selection.chosen[i].id);
        r.sources << DaySourceStatus(DaySourceId::reminders, DaySourceState::ok,
                                     DayRules::remindersDetail(selection, r.items.size()), r.items.size(), false);
    }
    if (eventsAuth.state != DaySourceState::ok) {
        r.sources << DaySourceStatus(DaySourceId::calendar, eventsAuth.state, eventsAuth.detail, 0, eventsAuth.retryable);
    } else {
        const QList<RawEvent> raw = co_await reader->eventsFor(4);
        if (!*alive) co_return r;
        // A thousand events take a few milliseconds to map: not on the GUI thread.
        SerialQueue* queue = mapQueue_.get();
        const std::function<void(std::function<void()>)> post = [queue](std::function<void()> block) {
            queue->async(std::move(block));
        };
        std::function<QList<DayEvent>()> map = [raw] { return EdsEventMap::mapEvents(raw); };
        const auto mapped = co_await awaitPosted<QList<DayEvent>>(post, std::move(map));
        if (mapped) r.events = *mapped;
        r.sources << DaySourceStatus(DaySourceId::calendar, DaySourceState::ok, QString(), r.events.size(), false);
    }
    // The service there but never read (nothing on this desktop to read yet): allowed, and
    // not read.
    if (reader && !reader->opened())
        for (DaySourceStatus& s : r.sources)
            if (s.state == DaySourceState::ok) s.read = false;
    co_return r;
}

QCoro::Task<DayService::GoogleResult> DayService::gatherGoogle(Gcal::Window window, QString tz) {
    GoogleResult r;
    if (const auto off = googleReadiness()) {
        r.source = *off;
        co_return r;
    }
    if (!deps_.gcalAuth || !deps_.http) {
        r.source = DaySourceStatus(DaySourceId::google, DaySourceState::off, QStringLiteral("Not connected. Connect Google in Setup."),
                                   0, false);
        co_return r;
    }
    const auto alive = alive_;
    const GcalClient client(*deps_.gcalAuth, *deps_.http, 4, deps_.gcalApi);
    std::optional<GcalError> failure;
    try {
        const QList<GcalCalendarEntry> entries = co_await calendars(client, false);
        if (!*alive) co_return r;
        const QList<GcalCalendarEntry> chosen = Gcal::chooseCalendars(entries, chosenCalendarIds());
        const auto read = co_await client.window(chosen, window.today, window.end, tz);
        r.events = read.events;
        r.calendars = chosen.size();
        r.skipped = read.skipped;
        r.source = DaySourceStatus(DaySourceId::google, DaySourceState::ok, QString(), r.events.size(), false);
    } catch (...) {
        failure = Gcal::failureOf(std::current_exception());
    }
    if (!failure || !*alive) co_return r;
    log(QStringLiteral("day: google calendar ") + rawValue(failure->kind()) + QLatin1Char(' ') +
        failure->detail().value_or(QString()));
    r = GoogleResult{};
    const GcalFailureKind kind = failure->kind();
    if (kind == GcalFailureKind::offline || kind == GcalFailureKind::rate_limited || kind == GcalFailureKind::server)
        for (const DayEvent& e : view_.upcoming())
            if (e.origin == DayEventOrigin::google) r.events << e;
    std::optional<bool> fix;
    if (Gcal::setupFix(kind)) fix = true;
    r.source = DaySourceStatus(DaySourceId::google, DaySourceState::error, Gcal::sentence(kind), r.events.size(), true, fix);
    co_return r;
}

QCoro::Task<DayService::VaultResult> DayService::gatherVault(double at) {
    VaultResult r;
    QString path;
    if (deps_.notesVault) path = QDir::cleanPath(deps_.notesVault());
    // Linux asks for no folder grant: any folder the user named may be read.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        r.source = DaySourceStatus(DaySourceId::obsidian, DaySourceState::off,
                                   QStringLiteral("No vault at that path yet. Pick one in Setup."), 0, false);
        co_return r;
    }
    const LocalCal cal = deps_.cal();
    SerialQueue* queue = vaultQueue_.get();
    // Named before the await: g++ 12 destroys the captures of a lambda written inside a
    // co_await expression twice.
    const std::function<void(std::function<void()>)> post = [queue](std::function<void()> block) {
        queue->async(std::move(block));
    };
    std::function<VaultResult()> scan = [path, at, cal] { return scanVault(path, at, cal); };
    const auto alive = alive_;
    const auto scanned = co_await awaitPosted<VaultResult>(post, std::move(scan));
    if (scanned) co_return *scanned;
    // The scan was let go unrun: its queue went with the day, so nothing of the day is read.
    if (!*alive) co_return VaultResult{};
    co_return vaultTimedOut();
}

DayService::VaultResult DayService::scanVault(const QString& path, double at, const LocalCal& cal) {
    VaultResult r;
    const VaultBoxes::Listing listing = VaultBoxes::listMarkdown(path);
    if (listing.error) {
        r.source = DaySourceStatus(DaySourceId::obsidian, DaySourceState::denied, *listing.error, 0, true);
        return r;
    }
    const QString vaultName = QFileInfo(path).fileName();
    const QString stamp = VaultBoxes::dailyNoteStamp(at, cal);
    qint64 scanned = 0;
    for (const VaultFile& f : VaultBoxes::filesWorthReading(listing.files, at, 3, cal)) {
        const auto text = gatherReadUtf8(f.path);
        if (!text) continue;
        ++scanned;
        QList<Checkbox> open;
        const QList<Checkbox> boxes = VaultBoxes::parse(*text);
        for (const Checkbox& b : boxes)
            if (!b.checked) open << b;
        const VaultBoxes::Source source{f.rel, vaultName, VaultBoxes::editedNote(f.mtimeMs, at),
                                        QFileInfo(f.rel).completeBaseName() == stamp};
        const QList<DayItem> items = VaultBoxes::mapItems(boxes, source, at, cal);
        for (qsizetype i = 0; i < items.size() && i < open.size(); ++i)
            r.targets.insert(items[i].id, VaultBoxes::Target{f.path, open[i].text, f.mtimeMs, f.size});
        r.items << items;
    }
    r.source = DaySourceStatus(DaySourceId::obsidian, DaySourceState::ok, VaultBoxes::detail(r.items.size(), scanned),
                               r.items.size(), false);
    return r;
}

QString DayService::githubUser() const {
    if (deps_.secret)
        if (const auto fromVault = deps_.secret(SecretKey::githubUser)) return *fromVault;
    // Then the handle typed on the GitHub card: the day follows the handle the card shows.
    if (deps_.store)
        for (const QString& key : {QStringLiteral("githubUsername"), QStringLiteral("github.user")})
            if (const auto stored = (*deps_.store)[key]; stored && stored->string())
                return gatherTrimBlanks(*stored->string());
    return QString();
}

QCoro::Task<DayService::GithubResult> DayService::gatherGithub() {
    GithubResult r;
    const QString user = githubUser();
    if (user.isEmpty()) {
        r.source = DaySourceStatus(DaySourceId::github, DaySourceState::off,
                                   QStringLiteral("No GitHub username yet. Add one in Setup or on the GitHub card."), 0, false);
        co_return r;
    }
    if (!deps_.http) co_return githubTimedOut();
    std::optional<QString> token;
    if (deps_.secret) token = deps_.secret(SecretKey::githubToken);
    const auto alive = alive_;
    const GitHubDay::Outcome outcome = co_await GitHubDay::gather(user, token, *deps_.http, deps_.githubApi);
    if (!*alive) co_return r;
    if (outcome.ok) {
        const qsizetype n = outcome.items.size();
        r.items = outcome.items;
        QString detail = QStringLiteral("Nothing open for %1.").arg(user);
        if (n > 0) detail = QStringLiteral("%1 open for %2").arg(n).arg(user);
        r.source = DaySourceStatus(DaySourceId::github, DaySourceState::ok, detail, n, false);
        co_return r;
    }
    for (const DayItem& i : view_.items)
        if (i.source == DaySourceId::github) r.items << i;
    r.source = DaySourceStatus(DaySourceId::github, DaySourceState::error,
                               outcome.reason.value_or(QStringLiteral("GitHub is not answering.")), r.items.size(), true);
    co_return r;
}

DayService::KitResult DayService::kitTimedOut() const {
    KitResult r;
    for (const DayItem& i : view_.items)
        if (i.source == DaySourceId::reminders) {
            r.items << i;
            if (reminderTargets_.contains(i.id)) r.targets.insert(i.id, reminderTargets_.value(i.id));
        }
    for (const DayEvent& e : view_.upcoming())
        if (e.origin == DayEventOrigin::desktop) r.events << e;
    r.sources << DaySourceStatus(DaySourceId::reminders, DaySourceState::error, lateSentence(DaySourceId::reminders),
                                 r.items.size(), true)
              << DaySourceStatus(DaySourceId::calendar, DaySourceState::error, lateSentence(DaySourceId::calendar),
                                 r.events.size(), true);
    return r;
}

DayService::GoogleResult DayService::googleTimedOut() const {
    GoogleResult r;
    for (const DayEvent& e : view_.upcoming())
        if (e.origin == DayEventOrigin::google) r.events << e;
    r.source = DaySourceStatus(DaySourceId::google, DaySourceState::error, lateSentence(DaySourceId::google),
                               r.events.size(), true);
    return r;
}

DayService::VaultResult DayService::vaultTimedOut() const {
    VaultResult r;
    for (const DayItem& i : view_.items)
        if (i.source == DaySourceId::obsidian) {
            r.items << i;
            if (checkboxTargets_.contains(i.id)) r.targets.insert(i.id, checkboxTargets_.value(i.id));
        }
    r.source = DaySourceStatus(DaySourceId::obsidian, DaySourceState::error, lateSentence(DaySourceId::obsidian),
                               r.items.size(), true);
    return r;
}

DayService::GithubResult DayService::githubTimedOut() const {
    GithubResult r;
    for (const DayItem& i : view_.items)
        if (i.source == DaySourceId::github) r.items << i;
    r.source = DaySourceStatus(DaySourceId::github, DaySourceState::error, lateSentence(DaySourceId::github),
                               r.items.size(), true);
    return r;
}

} // namespace vetra
