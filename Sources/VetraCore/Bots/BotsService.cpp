#include "VetraCore/Bots/BotsService.h"

#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Bots/GrokTranscripts.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Support/Text.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace vetra {

// Everything the service keeps, touched only on its queue.
struct BotsService::State {
    GrokScanner scanner;
    Env env;
    std::shared_ptr<std::atomic<double>> nextExpiry;
    std::optional<std::pair<JSONArray, JSONArray>> lastGood;
    std::optional<QList<GrokRosterRow>> lastRoster;

    struct Bridge {
        JSONArray bots, outbox;
        BotsSnapshot::BridgeState state = BotsSnapshot::BridgeState::ok;
    };

    Bridge currentBridge() {
        const QString path = env.bridgePath();
        // A path outside the home folder is neither read nor written.
        if (!BotsBridgeFile::allowed(path, env.home)) return {{}, {}, BotsSnapshot::BridgeState::unsupported};
        const BridgeRead read = BotsBridgeFile::read(path);
        if (const auto* ok = read.asOk()) {
            Bridge b{ok->bridge.bots(), ok->bridge.outbox(), BotsSnapshot::BridgeState::ok};
            lastGood = std::make_pair(b.bots, b.outbox);
            return b;
        }
        if (read.isMissing()) return {};
        const auto state = read.asUnsupported() ? BotsSnapshot::BridgeState::unsupported
                                                : BotsSnapshot::BridgeState::retrying;
        if (lastGood) return {lastGood->first, lastGood->second, state};
        return {{}, {}, state};
    }

    static QList<BotRow> bridgeRows(const JSONArray& bots) {
        QList<BotRow> rows;
        for (const JSONValue& v : bots)
            if (auto row = BotsBridgeRules::sanitiseRow(v)) rows.append(std::move(*row));
        return rows;
    }

    BotsSnapshot snapshot(const std::optional<QString>& selectedId) {
        const Bridge bridge = currentBridge();
        QStringList agentIds;
        for (const BotRow& row : bridgeRows(bridge.bots))
            if (!row.agentId.isEmpty()) agentIds.append(row.agentId);
        const double now = env.now();
        const GrokScanner::Read pass = scanner.readAll(agentIds, now);
        if (pass.roster) lastRoster = pass.roster;
        double expiry = std::numeric_limits<double>::infinity();
        for (const GrokHit& hit : pass.heard)
            if (hit.stateUntil && *hit.stateUntil > now) expiry = std::min(expiry, *hit.stateUntil);
        nextExpiry->store(expiry);
        const QList<BotRow> rows = Bots::orderBots(BotsBridgeRules::rowsForSnapshot(
            bridge.bots, bridge.outbox, pass.heard, pass.roster ? pass.roster : lastRoster));
        BotsSnapshot s;
        s.bridgePath = env.bridgePath();
        s.bots = rows;
        for (const JSONValue& item : bridge.outbox) {
            if (item.isNull()) continue;
            const bool delivered = item.kind() == JSONValue::Kind::Object &&
                                   item.members().value(QStringLiteral("delivered")).boolValue() == true;
            if (!delivered) ++s.pendingOut;
        }
        const bool known = selectedId && std::any_of(rows.cbegin(), rows.cend(),
                                                     [&](const BotRow& r) { return r.id == *selectedId; });
        if (known)
            s.selectedId = selectedId;
        else if (!rows.isEmpty())
            s.selectedId = rows.first().id;
        s.bridgeState = bridge.state;
        s.grokInstalled = env.grokInstalled();
        return s;
    }

    // The agent id a row id opens, or the error.
    std::variant<QString, QString> agentFor(const QString& botId) {
        for (const BotRow& row : bridgeRows(currentBridge().bots))
            if (row.id == botId) return std::variant<QString, QString>(std::in_place_index<0>, row.agentId);
        if (lastRoster)
            for (const GrokRosterRow& r : *lastRoster)
                if (r.agentId == botId) return std::variant<QString, QString>(std::in_place_index<0>, botId);
        return std::variant<QString, QString>(std::in_place_index<1>, QStringLiteral("unknown bot"));
    }

    BotsBridge seed() const { return BotsBridge(JSDate::iso(env.now()), {}, {}); }
};

namespace {

template <class T>
QCoro::Task<std::optional<T>> botsOnQueue(std::shared_ptr<SerialQueue> queue,
                                          std::shared_ptr<BotsService::State> state,
                                          std::function<T(BotsService::State&)> work) {
    SerialQueue* q = queue.get();
    // Named before the await: g++ 12 destroys the captures of a lambda written inside a
    // co_await expression twice.
    const std::function<void(std::function<void()>)> post = [q](std::function<void()> block) {
        q->async(std::move(block));
    };
    std::function<T()> job = [state, work = std::move(work)] { return work(*state); };
    std::optional<T> result = co_await awaitPosted<T>(post, std::move(job));
    co_return result;
}

QCoro::Task<BotsService::OpenResult> botsOpen(std::function<QCoro::Task<bool>(QString)> open,
                                              QString agentId) {
    if (agentId.isEmpty())
        co_return BotsService::OpenResult{false, QStringLiteral("This bot has no Grok Bot id")};
    bool opened = false;
    if (open) {
        auto pending = open(BotsService::botURL(agentId));
        opened = co_await std::move(pending);
    }
    if (opened) co_return BotsService::OpenResult{true, std::nullopt};
    co_return BotsService::OpenResult{false, QStringLiteral("Grok Bot did not open")};
}

} // namespace

BotsService::Env BotsService::Env::live(const QString& home, const QString& dataHome,
                                        const QString& appFolder,
                                        std::function<std::optional<QString>()> setting,
                                        std::function<QCoro::Task<bool>(QString)> open,
                                        std::function<double()> now) {
    Env env;
    env.home = home;
    env.bridgePath = [home, dataHome, setting = std::move(setting)] {
        return BotsBridgeRules::bridgePath(setting ? setting() : std::nullopt, home, dataHome);
    };
    env.grokInstalled = [appFolder] { return QFileInfo(appFolder).isDir(); };
    env.open = std::move(open);
    env.now = std::move(now);
    return env;
}

BotsService::BotsService(GrokScanner scanner, Env env, const QString& queueName)
    : env_(env), scannerFolder_(scanner.folder()),
      nextExpiry_(std::make_shared<std::atomic<double>>(std::numeric_limits<double>::infinity())),
      queue_(std::make_shared<SerialQueue>(queueName)) {
    state_ = std::make_shared<State>(State{std::move(scanner), std::move(env), nextExpiry_, {}, {}});
}

BotsService::~BotsService() = default;

QList<BotsWatchedFolder> BotsService::folders() const {
    const QString path = env_.bridgePath ? env_.bridgePath() : QString();
    QList<BotsWatchedFolder> out;
    if (!path.isEmpty() && BotsBridgeRules::underHome(path, env_.home)) {
        const QString name = QFileInfo(path).fileName();
        out.append({QFileInfo(path).path(), [name](const QString& entry) { return entry == name; }});
    }
    if (!scannerFolder_.isEmpty())
        out.append({scannerFolder_, [](const QString& entry) { return GrokTranscripts::matters(entry); }});
    return out;
}

QCoro::Task<std::optional<BotsSnapshot>> BotsService::snapshot(std::optional<QString> selectedId) {
    std::function<BotsSnapshot(State&)> work = [selectedId](State& s) { return s.snapshot(selectedId); };
    auto pending = botsOnQueue<BotsSnapshot>(queue_, state_, std::move(work));
    co_return co_await std::move(pending);
}

QCoro::Task<BridgeRead> BotsService::readBridge() {
    std::function<BridgeRead(State&)> work = [](State& s) {
        const QString path = s.env.bridgePath();
        if (!BotsBridgeFile::allowed(path, s.env.home))
            return BridgeRead::unreadable(BotsBridgeRules::outsideHomeReason);
        return BotsBridgeFile::read(path);
    };
    auto pending = botsOnQueue<BridgeRead>(queue_, state_, std::move(work));
    const auto read = co_await std::move(pending);
    co_return read.value_or(BridgeRead::unreadable(QStringLiteral("could not read the bridge")));
}

QCoro::Task<BotsService::OpenResult> BotsService::openBot(QString agentId) {
    auto pending = botsOpen(env_.open, agentId);
    co_return co_await std::move(pending);
}

QCoro::Task<BotsService::OpenResult> BotsService::open(QString botId) {
    auto open = env_.open;
    std::function<std::variant<QString, QString>(State&)> work = [botId](State& s) {
        return s.agentFor(botId);
    };
    auto pending = botsOnQueue<std::variant<QString, QString>>(queue_, state_, std::move(work));
    const auto found = co_await std::move(pending);
    if (!found) co_return OpenResult{false, QStringLiteral("unknown bot")};
    if (found->index() == 1) co_return OpenResult{false, std::get<1>(*found)};
    auto opening = botsOpen(open, std::get<0>(*found));
    co_return co_await std::move(opening);
}

QCoro::Task<BotsService::SendResult> BotsService::sendMessage(QString botId, QString text) {
    auto open = env_.open;
    auto queue = queue_;
    auto state = state_;
    const QString clean = JSFormat::trim(text).left(2000);
    struct Sent {
        std::optional<QString> error; // absent: queued
        QString agentId;
        BotsSnapshot after;
    };
    std::function<Sent(State&)> work = [botId, clean](State& s) {
        Sent out;
        if (clean.isEmpty()) {
            out.error = QStringLiteral("empty");
            out.after = s.snapshot(botId);
            return out;
        }
        const double now = s.env.now();
        const QString stamp = JSDate::iso(now);
        const QString id = outboxId(now);
        bool found = true;
        const auto change = [&](const BotsBridge& bridge) -> std::optional<BotsBridge> {
            bool known = false;
            for (const BotRow& row : State::bridgeRows(bridge.bots()))
                if (row.id == botId) {
                    out.agentId = row.agentId;
                    known = true;
                    break;
                }
            if (!known && s.lastRoster)
                for (const GrokRosterRow& r : *s.lastRoster)
                    if (r.agentId == botId) {
                        out.agentId = botId;
                        known = true;
                        break;
                    }
            if (!known) {
                found = false;
                return std::nullopt;
            }
            BotsBridge changed = bridge;
            JSONArray outbox = changed.outbox();
            outbox.append(
                JSONCodec<BotOutboxItem>::encode(BotOutboxItem{id, botId, clean, stamp, false, stamp}));
            changed.setOutbox(std::move(outbox));
            return changed;
        };
        const auto result = BotsBridgeFile::mutate(
            s.env.bridgePath(), s.env.home, [stamp] { return stamp; }, change, [&s] { return s.seed(); });
        if (!found)
            out.error = QStringLiteral("unknown bot");
        else if (std::holds_alternative<BotsBridgeFile::MutateResult::Unsupported>(result.value))
            out.error =
                QStringLiteral("The bots bridge is from a newer version, so Pindle will not write to it");
        else if (!result.ok())
            out.error = QStringLiteral("The bots bridge is busy, try again in a moment");
        out.after = s.snapshot(botId);
        return out;
    };
    auto pending = botsOnQueue<Sent>(queue, state, std::move(work));
    const auto sent = co_await std::move(pending);
    if (!sent)
        co_return SendResult{{}, false, QStringLiteral("The bots bridge is busy, try again in a moment"), {}};
    if (sent->error) co_return SendResult{sent->after, false, sent->error, std::nullopt};
    auto opening = botsOpen(open, sent->agentId);
    const OpenResult opened = co_await std::move(opening);
    std::function<BotsSnapshot(State&)> again = [botId](State& s) { return s.snapshot(botId); };
    auto fresh = botsOnQueue<BotsSnapshot>(queue, state, std::move(again));
    const auto after = co_await std::move(fresh);
    co_return SendResult{after.value_or(sent->after), true, std::nullopt, opened.ok};
}

QCoro::Task<std::optional<BotsSnapshot>> BotsService::markRead(QString botId) {
    std::function<BotsSnapshot(State&)> work = [botId](State& s) {
        const QString stamp = JSDate::iso(s.env.now());
        const auto change = [&](const BotsBridge& bridge) -> std::optional<BotsBridge> {
            JSONArray bots = bridge.bots();
            for (JSONValue& item : bots) {
                if (item.kind() != JSONValue::Kind::Object) continue;
                const auto id = item.members().value(QStringLiteral("id")).string();
                if (!id || *id != botId) continue;
                const auto unread = item.members().value(QStringLiteral("unread")).number();
                if (!unread || !(*unread > 0)) return std::nullopt;
                JSONObject row = item.members();
                setMember(row, QStringLiteral("unread"), JSONValue(0));
                setMember(row, QStringLiteral("updatedAt"), JSONValue(stamp));
                item = JSONValue(std::move(row));
                BotsBridge changed = bridge;
                changed.setBots(std::move(bots));
                return changed;
            }
            return std::nullopt;
        };
        // A failed write leaves the count showing; the next change of the file retries nothing.
        BotsBridgeFile::mutate(
            s.env.bridgePath(), s.env.home, [stamp] { return stamp; }, change, [&s] { return s.seed(); });
        return s.snapshot(botId);
    };
    auto pending = botsOnQueue<BotsSnapshot>(queue_, state_, std::move(work));
    co_return co_await std::move(pending);
}

QString BotsService::botURL(const QString& agentId) {
    return QStringLiteral("duzazed://app/v1/sidebar?agent=") +
           QString::fromLatin1(agentId.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()")));
}

QString BotsService::outboxId(double now) {
    const qint64 ms = std::isfinite(now) ? qint64(now) : 0;
    QByteArray random(5, 0);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    return QStringLiteral("out-") + QString::number(ms, 36) + u'-' + QString::fromLatin1(random.toHex());
}

namespace BotsTool {

namespace {
QString botsWithoutBot(const QString& text) {
    return JSFormat::replace(text, QStringLiteral("\\s+bot$"), QString());
}
} // namespace

std::optional<BotRow> findBot(const QList<BotRow>& rows, const QString& said) {
    const QString want = botsWithoutBot(JSFormat::trim(said).toLower());
    if (want.isEmpty()) return std::nullopt;
    for (const BotRow& r : rows)
        if (r.id.toLower() == want) return r;
    for (const BotRow& r : rows)
        if (r.name.toLower() == want) return r;
    for (const BotRow& r : rows)
        if (botsWithoutBot(r.name.toLower()) == want) return r;
    return std::nullopt;
}

Resolution resolve(const QList<BotRow>& rows, const QString& said, bool grokInstalled) {
    if (rows.isEmpty())
        return {
            std::nullopt,
            grokInstalled
                ? QStringLiteral(
                      "Grok Bot has no bots yet, so there is no one to message. Make one in Grok Bot first.")
                : QStringLiteral("Grok Bot is not on this computer, so there are no bots to message.")};
    if (!said.isEmpty())
        if (auto found = findBot(rows, said)) return {found, std::nullopt};
    if (said.isEmpty() && rows.size() == 1) return {rows.first(), std::nullopt};
    QStringList names;
    for (const BotRow& r : rows)
        names.append(r.name);
    const QString list = names.join(QStringLiteral(", "));
    if (said.isEmpty()) return {std::nullopt, QStringLiteral("Which bot? The bots are ") + list + u'.'};
    return {std::nullopt, QStringLiteral("There is no bot called ") + said +
                              QStringLiteral(". The bots are ") + list + u'.'};
}

} // namespace BotsTool

} // namespace vetra
