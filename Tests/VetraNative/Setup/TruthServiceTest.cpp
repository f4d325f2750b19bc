#include "VetraNative/Setup/TruthService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraNative/Sessions/SessionStore.h"

#include <gtest/gtest.h>

using namespace vetra;
using Row = SetupTruth::Row;

namespace {

ConnectionView viewOf(ConnectionId id, ConnectionState state, const char* detail) {
    ConnectionView v;
    v.id = id;
    v.state = state;
    v.detail = QString::fromUtf8(detail);
    return v;
}

// Sources over plain maps: a test fills what it needs and leaves the rest empty.
struct TruthFakes {
    QList<ConnectionView> views;
    QMap<QString, JSONValue> store;
    QMap<QString, QString> vault;
    bool failCalendar = false;
    bool failVault = false;
    std::optional<Truth::GitHubCardSignal> githubCard;

    TruthService::Sources sources() const {
        TruthService::Sources s;
        s.connections = [this]() -> std::optional<QList<ConnectionView>> { return views; };
        s.cli = []() -> std::optional<Truth::CLISignal> { return Truth::CLISignal{true, false}; };
        s.liveSessions = [] { return qint64(2); };
        s.stored = [this](const QString& key) -> std::optional<JSONValue> {
            if (!store.contains(key)) return std::nullopt;
            return store.value(key);
        };
        s.secret = [this](const QString& key) -> std::optional<QString> {
            if (!vault.contains(key)) return std::nullopt;
            return vault.value(key);
        };
        s.vault = [this]() -> std::optional<Truth::VaultSignal> {
            if (failVault) return std::nullopt;
            return Truth::VaultSignal{QStringLiteral("/home/ann/Notes"), true};
        };
        s.calendar = [this]() -> std::optional<Truth::CalendarSignal> {
            if (failCalendar) return std::nullopt;
            Truth::CalendarSignal c;
            c.read = true;
            c.google = {Truth::SourceState::ok, QString(), 1, 2, QString()};
            return c;
        };
        s.githubCard = [this] { return githubCard; };
        s.home = [] { return QStringLiteral("/home/ann"); };
        s.now = [] { return 1.7e12; };
        return s;
    }
};

} // namespace

// The GitHub row names the handle the GitHub card shows where the connection keeps none, and
// counts the card's graph only when it is that handle's.
TEST(TruthService, TheGitHubRowReadsTheCardsHandle) {
    struct Case {
        const char* name;
        std::optional<QString> saved; // the connection's handle
        std::optional<Truth::GitHubCardSignal> card;
        QString handle;
        bool fetched;
        Truth::State state;
    };
    const Case cases[] = {
        {"nothing anywhere", std::nullopt, std::nullopt, QString(), false, Truth::State::not_set_up},
        {"typed on the card, not fetched", std::nullopt, Truth::GitHubCardSignal{QStringLiteral("ann"), false},
         QStringLiteral("ann"), false, Truth::State::not_set_up},
        {"typed on the card and fetched", std::nullopt, Truth::GitHubCardSignal{QStringLiteral("ann"), true},
         QStringLiteral("ann"), true, Truth::State::live},
        {"the connected handle stands over the card's", QStringLiteral("bob"),
         Truth::GitHubCardSignal{QStringLiteral("ann"), true}, QStringLiteral("bob"), false, Truth::State::live},
    };
    for (const Case& c : cases) {
        TruthFakes fakes;
        // A handle the connection keeps is one its test found.
        if (c.saved) {
            fakes.vault.insert(SecretKey::githubUser, *c.saved);
            fakes.views = {viewOf(ConnectionId::github, ConnectionState::connected, "Found.")};
        }
        fakes.githubCard = c.card;
        const auto [s, degraded] = TruthService::gather(fakes.sources());
        EXPECT_EQ(s.githubUsername, c.handle) << c.name;
        EXPECT_EQ(s.githubFetched, c.fetched) << c.name;
        const Truth::Capability row = TruthService::report(fakes.sources()).rows[int(Truth::Id::github)];
        EXPECT_EQ(row.state, c.state) << c.name;
        if (!c.handle.isEmpty()) {
            EXPECT_TRUE(row.detail.contains(c.handle)) << c.name << ": " << row.detail.toStdString();
            EXPECT_FALSE(row.detail.startsWith(QStringLiteral("No username saved"))) << c.name;
        }
    }
}

TEST(TruthService, SignalsComeFromTheSourcesAndFailedSourcesAreNamed) {
    TruthFakes fakes;
    ConnectionView gmail = viewOf(ConnectionId::gmail, ConnectionState::connected, "Signed in.");
    gmail.google = ConnectionView::GoogleView{true, true, true, QStringLiteral("ann@example.com")};
    fakes.views = {gmail, viewOf(ConnectionId::github, ConnectionState::connected, "Found."),
                   viewOf(ConnectionId::obsidian, ConnectionState::connected, "Writable.")};
    fakes.store.insert(QStringLiteral("tasks"), *JSONValue::parse(QByteArray(R"([{"state":"new"},{"state":"done"}])")));
    fakes.store.insert(QStringLiteral("notes"), *JSONValue::parse(QByteArray("[1,2,3]")));
    fakes.store.insert(QStringLiteral("mailDemoInbox"), JSONValue(true));
    fakes.vault.insert(SecretKey::githubUser, QStringLiteral(" ann "));
    fakes.vault.insert(SecretKey::homeAssistantURL, QStringLiteral("http://ha.local:8123"));

    const auto [s, degraded] = TruthService::gather(fakes.sources());
    EXPECT_TRUE(degraded.isEmpty());
    EXPECT_EQ(s.platform, Truth::desktopPlatform);
    EXPECT_EQ(s.taskCount, 1);
    EXPECT_EQ(s.noteCount, 3);
    EXPECT_EQ(s.liveSessions, 2);
    EXPECT_TRUE(s.cli.claude);
    EXPECT_EQ(s.gmailAccount, QStringLiteral("ann@example.com"));
    EXPECT_EQ(s.calendar.google.account, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(s.mailDemo);
    EXPECT_EQ(s.githubUsername, QStringLiteral("ann"));
    EXPECT_EQ(s.homeUrl, QStringLiteral("http://ha.local:8123"));
    EXPECT_EQ(s.voiceModel, QStringLiteral("claude-sonnet-5"));
    // No sync source: an empty address, which the rules read as sync off.
    EXPECT_TRUE(s.sync.apiUrl.isEmpty());

    fakes.failCalendar = true;
    fakes.failVault = true;
    const Truth::Report r = TruthService::report(fakes.sources());
    EXPECT_EQ(r.degraded, (QStringList{"vault", "calendar"}));
    ASSERT_EQ(r.rows.size(), 12);
    // A failed read gives the fallback, never an invented fact.
    EXPECT_EQ(r.rows[int(Truth::Id::notes)].state, Truth::State::not_set_up);
    EXPECT_EQ(r.rows[int(Truth::Id::calendar)].state, Truth::State::not_set_up);
    EXPECT_EQ(r.rows[int(Truth::Id::agents)].state, Truth::State::live);
    EXPECT_EQ(r.rows[int(Truth::Id::mail)].state, Truth::State::demo);
    EXPECT_EQ(r.rows[int(Truth::Id::github)].detail, QStringLiteral("Contributions fetched for github.com/ann."));
    EXPECT_EQ(r.generatedAt, 1.7e12);
}

// The app's sources count the live sessions of the run's store, which the setup model holds:
// none outside a run, and none once that store has gone.
TEST(TruthService, TheAppsSourcesCountTheRunsLiveSessions) {
    SetupModel model;
    const TruthService::Sources sources = TruthService::Sources::app(&model);
    EXPECT_EQ(TruthService::Sources::app(nullptr).liveSessions(), 0) << "outside a run there are none";
    EXPECT_EQ(sources.liveSessions(), 0);
    {
        SessionStore run;
        LiveSession live;
        live.id = QStringLiteral("a");
        live.pid = 4100;
        LiveSession ended;
        ended.id = QStringLiteral("b");
        run.apply({live, ended, live});
        model.sessions = &run;
        EXPECT_EQ(sources.liveSessions(), 2);
    }
    EXPECT_EQ(sources.liveSessions(), 0) << "a store that has gone counts none";
}

TEST(TruthService, CapabilitiesBecomeSetupRowsInReportOrder) {
    struct Case {
        Truth::State state;
        std::optional<Truth::Fix> fix;
        Row::State wantState;
        std::optional<Row::Fix> wantFix;
    };
    const QList<Case> cases = {
        {Truth::State::live, std::nullopt, Row::State::live, std::nullopt},
        {Truth::State::demo, Truth::Fix{"Open", Truth::Fix::Kind::card, "mail"}, Row::State::demo,
         Row::Fix{Row::FixKind::card, "mail", "Open"}},
        {Truth::State::not_set_up, Truth::Fix{"Connect", Truth::Fix::Kind::connection, "gmail"}, Row::State::not_set_up,
         Row::Fix{Row::FixKind::connection, "gmail", "Connect"}},
        {Truth::State::not_set_up, Truth::Fix{"Read", Truth::Fix::Kind::url, "https://example.com"},
         Row::State::not_set_up, Row::Fix{Row::FixKind::url, "https://example.com", "Read"}},
        {Truth::State::not_set_up, Truth::Fix{"Try now", Truth::Fix::Kind::retry, "sync"}, Row::State::not_set_up,
         Row::Fix{Row::FixKind::sync, "sync", "Try now"}},
    };
    Truth::Report report;
    report.summary = "1 of 5 live, 1 on samples";
    report.generatedAt = 1234;
    report.degraded = {QStringLiteral("sync")};
    for (int i = 0; i < cases.size(); ++i)
        report.rows.append({Truth::allIds()[i], QStringLiteral("Row %1").arg(i), cases[i].state, "detail",
                            i == 2 ? std::optional<QString>("Needs a key") : std::nullopt, cases[i].fix});
    const SetupTruth truth = TruthService::toSetupTruth(report);
    EXPECT_EQ(truth.summary, report.summary);
    EXPECT_EQ(truth.degraded, report.degraded);
    ASSERT_EQ(truth.rows.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(truth.rows[i].id, Truth::rawValue(Truth::allIds()[i]));
        EXPECT_EQ(truth.rows[i].state, cases[i].wantState);
        EXPECT_EQ(truth.rows[i].fix, cases[i].wantFix);
    }
    EXPECT_EQ(truth.rows[2].need, "Needs a key");
    EXPECT_EQ(truth.rows[0].need, std::nullopt);
}
