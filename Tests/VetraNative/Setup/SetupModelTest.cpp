#include "VetraNative/Setup/SetupModel.h"

#include "Support/EventLoop.h"
#include "Support/FakeVoiceInput.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Voice/VoiceSetup.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/TruthService.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Voice/VoiceController.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <thread>

using namespace vetra;
using Result = SetupModel::Result;

namespace {

QCoro::Task<std::optional<Result>> answer(std::optional<Result> r) { co_return r; }

template <typename T> QCoro::Task<T> later(int ms, T value) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(&timer).waitForTimeout();
    co_return value;
}

using FakeListener = test::FakeVoiceInput;

VoiceController::Deps listeningThrough(std::shared_ptr<FakeListener> listener) {
    VoiceController::Deps d;
    d.listener = std::move(listener);
    return d;
}

void spinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(SetupModel, ActKeepsResultsAndCallsBackByTheAnswer) {
    struct Case {
        const char* name;
        std::optional<Result> r;
        bool kept;
        int success;
        int fail;
    };
    const std::vector<Case> cases{
        {"none", std::nullopt, false, 0, 0},
        {"ok", Result{true, QStringLiteral("Connected."), false}, true, 1, 0},
        {"empty message still calls back", Result{true, QString(), false}, false, 1, 0},
        {"failed", Result{false, QStringLiteral("No."), false}, true, 0, 1},
        {"pending", Result{true, QStringLiteral("Waiting."), true}, true, 0, 0},
    };
    for (const auto& c : cases) {
        SetupModel m;
        int success = 0, fail = 0;
        m.onSuccess = [&] { ++success; };
        m.onFail = [&] { ++fail; };
        const auto got = QCoro::waitFor(
            m.act(QStringLiteral("gmail"), QStringLiteral("Testing"), [&] { return answer(c.r); }));
        EXPECT_EQ(got, c.r) << c.name;
        EXPECT_EQ(m.results().contains(QStringLiteral("gmail")), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(m.results().value(QStringLiteral("gmail")), *c.r) << c.name;
        }
        EXPECT_TRUE(m.busy().isEmpty()) << c.name;
        EXPECT_EQ(success, c.success) << c.name;
        EXPECT_EQ(fail, c.fail) << c.name;
        EXPECT_TRUE(m.facts().has_value()) << c.name;
    }
}

TEST(SetupModel, ASecondActionUnderABusyKeyIsRefused) {
    SetupModel m;
    int runs = 0;
    auto slow = [&] {
        ++runs;
        return later<std::optional<Result>>(50, Result{true, QStringLiteral("Done."), false});
    };
    auto first = m.act(QStringLiteral("codex"), QStringLiteral("Testing"), slow);
    EXPECT_TRUE(m.busy().contains(QStringLiteral("codex")));
    EXPECT_EQ(m.results().value(QStringLiteral("codex")), (Result{true, QStringLiteral("Testing"), true}));
    EXPECT_EQ(QCoro::waitFor(m.act(QStringLiteral("codex"), QStringLiteral("Again"), slow)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(std::move(first))->message, QStringLiteral("Done."));
    EXPECT_EQ(runs, 1);
}

TEST(SetupModel, DraftsOfOneRowAndOutcome) {
    SetupModel m;
    m.setDraft(QStringLiteral("gmail:a"), QStringLiteral("1"));
    m.setDraft(QStringLiteral("gmail_x:b"), QStringLiteral("2"));
    m.setDraft(QStringLiteral("gmailx:c"), QStringLiteral("3"));
    EXPECT_EQ(m.rowDrafts(QStringLiteral("gmail")),
              (QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("1")}}));
    m.clearDrafts(QStringLiteral("gmail"));
    EXPECT_EQ(m.drafts().size(), 2);
    EXPECT_FALSE(m.drafts().contains(QStringLiteral("gmail:a")));

    EXPECT_EQ(m.outcome(QStringLiteral("github")), (Result{false, QStringLiteral("Saved."), false}));
    m.setConnections({{QStringLiteral("github"), QStringLiteral("GitHub"), QStringLiteral("ready"),
                       QStringLiteral("Fine.")}});
    EXPECT_EQ(m.outcome(QStringLiteral("github")), (Result{true, QStringLiteral("Fine."), false}));
}

TEST(SetupModel, SourcesThatNeverAnswerReadNotAvailableYet) {
    SetupModel::lastListen.reset();
    SetupModel m;
    m.now = [] { return 1000.0; };
    EXPECT_EQ(QCoro::waitFor(m.listen(5000)),
              (Result{false, QStringLiteral("Voice is not in this build of Pindle yet."), false}));
    EXPECT_EQ(SetupModel::lastListen,
              (Setup::ListenTest{false, QStringLiteral("Voice is not in this build of Pindle yet."), 1000}));

    m.hookTimeoutMs = 40;
    // An assistant whose microphone check answers only after the bound.
    auto slow = std::make_shared<FakeListener>();
    slow->checkMs = 400;
    slow->refuse = QStringLiteral("No microphone.");
    VoiceController voice(listeningThrough(slow));
    m.voice = &voice;
    EXPECT_EQ(QCoro::waitFor(m.listen(0)), (Result{false, QStringLiteral("Not available yet."), false}));
    EXPECT_FALSE(m.listening());

    m.hooks.alexaFact = [] { return later<std::optional<Setup::AlexaFact>>(400, std::nullopt); };
    m.setConnections({{QStringLiteral("home_assistant"),
                       QStringLiteral("Home Assistant"),
                       QStringLiteral("connected"),
                       {}}});
    QCoro::waitFor(m.refreshFacts());
    EXPECT_EQ(m.status(Setup::RowId::alexa),
              (Setup::RowStatus{Setup::RowState::not_set_up, QStringLiteral("Not available yet.")}));
    spinFor(500); // the late answers arrive and are dropped
    EXPECT_EQ(SetupModel::lastListen->message, QStringLiteral("Not available yet."));

    m.hooks.alexaFact = [] {
        return later<std::optional<Setup::AlexaFact>>(
            1, Setup::AlexaFact{Setup::AlexaState::ready, std::nullopt, 1, 0, QStringLiteral("One Echo.")});
    };
    QCoro::waitFor(m.refreshFacts());
    EXPECT_EQ(m.status(Setup::RowId::alexa).detail, QStringLiteral("One Echo."));
    SetupModel::lastListen.reset();
}

// The speech row's listening test runs through the listener of the run's assistant until the
// row's Stop, and once the assistant is gone it says voice is not there and listens to nothing.
TEST(SetupModel, TheListeningTestListensThroughTheRunsAssistantUntilItsStop) {
    SetupModel::lastListen.reset();
    auto listener = std::make_shared<FakeListener>();
    listener->said = QStringLiteral("  turn on the lights ");
    SetupModel m;
    {
        VoiceController voice(listeningThrough(listener));
        m.voice = &voice;
        EXPECT_EQ(VoiceSetup::recogniser(m.voice.data()), PocketSphinxRecognizer::Model::installed().present()
                                                 ? std::optional(PocketSphinxRecognizer::Model::installed().acoustic)
                                                 : std::nullopt);
        std::optional<Result> got;
        [](SetupModel& model, std::optional<Result>& out) -> QCoro::Task<> {
            out = co_await model.listen(30000);
        }(m, got);
        ASSERT_TRUE(test::waitFor([&] { return m.listening() && listener->live(); }));
        m.stopListening();
        // Without the Stop the test would listen for its whole half minute.
        ASSERT_TRUE(test::waitFor([&] { return got.has_value(); }));
        EXPECT_EQ(*got, (Result{true, QStringLiteral("Heard \u201Cturn on the lights\u201D."), false}));
        EXPECT_FALSE(m.listening());
        EXPECT_EQ(listener->starts, 1);
    }
    EXPECT_TRUE(m.voice.isNull());
    EXPECT_EQ(VoiceSetup::recogniser(m.voice.data()), std::nullopt);
    m.stopListening();
    EXPECT_EQ(QCoro::waitFor(m.listen(500)),
              (Result{false, QStringLiteral("Voice is not in this build of Pindle yet."), false}));
    EXPECT_EQ(listener->starts, 1);
    SetupModel::lastListen.reset();
}

TEST(SetupModel, FactsReadTheAgentHomesTheSessionWatcherReads) {
    test::TempDir home, claude;
    claude.write(QStringLiteral("projects/one/x.jsonl"), "");
    claude.write(QStringLiteral("projects/two/x.jsonl"), "");
    claude.write(QStringLiteral("projects/file.txt"), "");
    home.write(QStringLiteral(".codex/sessions/x"), "");
    test::ScopedEnv h("HOME", home.path().toUtf8());
    test::ScopedEnv c("VETRA_CLAUDE_HOME", claude.path().toUtf8());
    test::ScopedEnv x("VETRA_CODEX_HOME", std::nullopt);
    Env::resetForTesting();
    SetupModel m;
    // Three sessions whose agent runs, and one whose process is gone.
    SessionStore sessions;
    QList<LiveSession> list;
    for (int i = 0; i < 4; ++i) {
        LiveSession s;
        s.id = QStringLiteral("s%1").arg(i);
        if (i < 3) s.pid = 4000 + i;
        list << s;
    }
    sessions.apply(list);
    m.sessions = &sessions;
    const Setup::Facts f = QCoro::waitFor(m.collectFacts());
    Env::resetForTesting();
    EXPECT_EQ(f.platform, QStringLiteral("linux"));
    EXPECT_EQ(f.agents.claudeProjects.path, claude.path() + QStringLiteral("/projects"));
    EXPECT_EQ(f.agents.claudeProjects.count, 2);
    EXPECT_EQ(f.agents.codexSessions.path, home.path() + QStringLiteral("/.codex/sessions"));
    EXPECT_TRUE(f.agents.codexSessions.exists);
    EXPECT_EQ(f.agents.liveSessions, 3);
    EXPECT_TRUE(f.grok.isDefault);
    // A model that reads no day has no calendar fact yet: it says it is checking.
    EXPECT_EQ(Setup::rowStatus(Setup::RowId::desktopCalendar, Setup::State{{}, f}).detail,
              QStringLiteral("Checking the system."));

    m.setFacts(f);
    EXPECT_EQ(m.shortPath(home.path() + QStringLiteral("/x")), QStringLiteral("~/x"));
    EXPECT_EQ(m.shortPath(home.path() + QStringLiteral("x/y")), home.path() + QStringLiteral("x/y"));
}

TEST(SetupModel, PrivacySentenceFollowsTheVault) {
    // The tests run with the memory vault.
    EXPECT_TRUE(SetupModel::privacySentence().contains(QStringLiteral("in memory only")));
}

TEST(SetupModel, TruthReportOrNotAvailableYet) {
    SetupModel m;
    // Without a stand-in the model gathers the capability report itself.
    const auto keep = TruthService::reportSource;
    Truth::Report gathered;
    gathered.summary = QStringLiteral("3 live");
    SetupModel* asked = nullptr;
    TruthService::reportSource = [gathered, &asked](SetupModel* model) {
        asked = model;
        return later(1, gathered);
    };
    QCoro::waitFor(m.refreshTruth());
    TruthService::reportSource = keep;
    EXPECT_EQ(asked, &m) << "the report is gathered over the model that asks for it";
    ASSERT_TRUE(m.truth());
    EXPECT_EQ(m.truth()->summary, QStringLiteral("3 live"));

    m.hookTimeoutMs = 40;
    m.hooks.truth = [] { return later(400, SetupTruth{{}, QStringLiteral("late"), {}}); };
    QCoro::waitFor(m.refreshTruth());
    EXPECT_EQ(m.truth(), (SetupTruth{{}, QStringLiteral("Not available yet."), {QStringLiteral("truth")}}));
    spinFor(500);
    EXPECT_EQ(m.truth()->summary, QStringLiteral("Not available yet."));

    const SetupTruth report{
        {{QStringLiteral("agents"), QStringLiteral("Agents"), SetupTruth::Row::State::live,
          QStringLiteral("Two live."), std::nullopt, std::nullopt}},
        QStringLiteral("1 live"),
        {}};
    m.hooks.truth = [report] { return later(1, report); };
    QCoro::waitFor(m.refreshTruth());
    EXPECT_EQ(m.truth(), report);
}

// What is real makes its cards again only when the report changes: a change of the model that
// leaves the report as it was (a draft, a check that found the same) keeps the very buttons the
// user may be pointing at or pressing.
TEST(SetupModel, WhatIsRealKeepsItsCardsWhileTheReportStaysTheSame) {
    SetupModel m;
    m.hookTimeoutMs = 2000;
    const auto reportWith = [](const QString& label) {
        return SetupTruth{
            {{QStringLiteral("voice"), QStringLiteral("Voice"), SetupTruth::Row::State::not_set_up,
              QStringLiteral("No key."), std::nullopt,
              SetupTruth::Row::Fix{SetupTruth::Row::FixKind::card, QStringLiteral("voice"), label}}},
            QStringLiteral("0 live"),
            {}};
    };
    SetupTruth report = reportWith(QStringLiteral("Add the key"));
    m.hooks.truth = [&report] { return later(1, report); };
    QCoro::waitFor(m.refreshTruth());
    std::unique_ptr<QWidget> page(SetupPageViews::truth(nullptr, m, nullptr));
    test::turnTheLoop();
    const auto fixButton = [&]() -> QAbstractButton* {
        // The cards made before wait hidden for their deletion.
        for (auto* row : page->findChildren<QWidget*>(QStringLiteral("truth-voice")))
            if (row->isVisibleTo(page.get()))
                if (auto* b = row->findChild<QAbstractButton*>(QStringLiteral("fix"))) return b;
        return nullptr;
    };
    QPointer<QAbstractButton> first = fixButton();
    ASSERT_TRUE(first);

    struct Change {
        const char* what;
        std::function<void()> make;
        bool madeAgain;
    };
    const Change changes[] = {
        {"a draft typed", [&] { m.setDraft(QStringLiteral("grok.key"), QStringLiteral("x")); }, false},
        {"the same report again", [&] { QCoro::waitFor(m.refreshTruth()); }, false},
        {"a new report",
         [&] {
             report = reportWith(QStringLiteral("Set the key"));
             QCoro::waitFor(m.refreshTruth());
         },
         true},
    };
    for (const Change& change : changes) {
        QPointer<QAbstractButton> before = fixButton();
        change.make();
        test::turnTheLoop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QAbstractButton* now = fixButton();
        ASSERT_NE(now, nullptr) << change.what;
        EXPECT_EQ(now != before.data(), change.madeAgain) << change.what;
        EXPECT_EQ(now->text(), report.rows[0].fix->label) << change.what;
    }
}

// Facts that never answer hold neither the report nor one another: the report page shows what
// it has at once, and the facts come within one time limit, not one limit per fact in turn.
TEST(SetupModel, TheReportAndEachFactKeepTheirOwnTimeLimit) {
    SetupModel m;
    m.hookTimeoutMs = 400;
    m.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    // Silent far past the limit; they answer at last only so that nothing of theirs outlives
    // the case.
    m.hooks.grokFact = [] { return later(2000, Setup::GrokFact{}); };
    m.microphone = [] { return later(2000, Setup::MicAccess::granted); };
    m.hooks.alexaFact = [] { return later<std::optional<Setup::AlexaFact>>(2000, std::nullopt); };
    const SetupTruth report{{}, QStringLiteral("2 live"), {}};
    m.hooks.truth = [report] { return later(1, report); };
    m.start();
    spinFor(150);
    EXPECT_EQ(m.truth(), report) << "the report does not wait for the facts";
    EXPECT_FALSE(m.facts());
    spinFor(750); // one limit has passed, three have not
    ASSERT_TRUE(m.facts()) << "the facts share one limit";
    EXPECT_EQ(m.facts()->mic, Setup::MicAccess::unknown);
    spinFor(1400); // the late answers come and their work ends
}

// A model that goes while its facts, its report and a row's action still wait (the run ends
// with Setup open) is not touched by what comes back afterwards.
TEST(SetupModel, WhatComesBackAfterTheModelWentIsDropped) {
    auto m = std::make_unique<SetupModel>();
    m->hookTimeoutMs = 300;
    m->loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    m->microphone = [] { return later(100, Setup::MicAccess::granted); };
    m->hooks.truth = [] { return later(100, SetupTruth{{}, QStringLiteral("late"), {}}); };
    m->refreshFacts();
    m->refreshTruth();
    m->act(QStringLiteral("github"), QStringLiteral("Working"), []() -> QCoro::Task<std::optional<SetupModel::Result>> {
        co_return co_await later(100, std::optional(SetupModel::Result{true, QStringLiteral("done"), false}));
    });
    EXPECT_TRUE(m->refreshing());
    m.reset();
    spinFor(600); // every wait answers, into nothing
}

TEST(SetupModel, OnlyHttpsLinksOpen) {
    QList<QUrl> opened;
    auto open = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    for (const char* link :
         {"http://example.com", "file:///etc/passwd", "javascript:alert(1)", "https://", ""})
        EXPECT_FALSE(SetupModel::openURL(QString::fromUtf8(link), open)) << link;
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(SetupModel::openURL(QStringLiteral("HTTPS://Example.com/Path"), open));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("HTTPS://Example.com/Path"))});
}

TEST(SetupModel, StartLoadsOnceAndEveryConnectionReadsNotSetUpUntilTheHubExists) {
    SetupModel m;
    int truths = 0;
    m.hooks.truth = [&truths]() -> QCoro::Task<SetupTruth> {
        ++truths;
        co_return SetupTruth{};
    };
    QList<Setup::ConnectionView> hub;
    for (Setup::RowId row : Setup::allRowIds())
        if (Setup::isConnectionRow(row)) hub.append({Setup::rawValue(row), Setup::rawValue(row), "not_set_up", ""});
    m.loadConnections = [&hub] { return hub; };
    std::function<void()> announce;
    int watches = 0;
    m.watchConnections = [&](std::function<void()> changed) {
        ++watches;
        announce = changed;
        return Subscription([] {});
    };
    m.start();
    m.start();
    spinFor(50);
    EXPECT_EQ(truths, 1);
    EXPECT_EQ(watches, 1);
    ASSERT_TRUE(m.facts());
    EXPECT_EQ(m.connections().size(), 10);
    EXPECT_EQ(m.status(Setup::RowId::github).state, Setup::RowState::not_set_up);
    EXPECT_EQ(m.status(Setup::RowId::alexa).state, Setup::RowState::not_set_up);
    EXPECT_EQ(Setup::overallCount(Setup::State{m.connections(), m.facts()}).working, 0);

    // A change the hub announces (from any thread) reloads the list and refreshes the report.
    hub[0].state = "connected";
    hub[0].detail = "Signed in.";
    ASSERT_TRUE(announce);
    std::thread([&announce] { announce(); }).join();
    spinFor(80);
    EXPECT_EQ(m.connections()[0].state, "connected");
    EXPECT_EQ(truths, 2);
}

TEST(SetupModel, HubViewsBecomeTheFourFieldsTheRowRulesRead) {
    ConnectionView github;
    github.id = ConnectionId::github;
    github.name = "GitHub";
    github.state = ConnectionState::connected;
    github.detail = "Signed in as al.";
    ConnectionView codex;
    codex.id = ConnectionId::codex;
    codex.name = "Codex";
    codex.state = ConnectionState::error;
    codex.detail = "Not found.";
    const auto rows = setupConnectionViews({github, codex});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (Setup::ConnectionView{"github", "GitHub", "connected", "Signed in as al."}));
    EXPECT_EQ(rows[1], (Setup::ConnectionView{"codex", "Codex", "error", "Not found."}));
    EXPECT_EQ(Setup::rowStatus(Setup::RowId::github, Setup::State{rows, std::nullopt}).state,
              Setup::RowState::connected);
}

namespace {

class HeldKeys : public HotKeyRegistry {
public:
    bool registerHotKey(const QString& accelerator, std::function<void()> action) override {
        held.insert(accelerator, std::move(action));
        return true;
    }
    void unregisterHotKey(const QString& accelerator) override { held.remove(accelerator); }
    QMap<QString, std::function<void()>> held;
};

} // namespace

// The shortcuts page's recorder lets the app's keys go while it records; one that goes while
// it still records (its setup model ends with the run) holds them again, and one that goes
// idle leaves them as they were.
TEST(SetupModel, AShortcutRecorderThatGoesMidRecordingGivesTheAppsKeysBack) {
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        test::TempDir dir;
        VetraStore store(dir.path());
        auto settings = std::make_shared<AppSettings>(store);
        auto registry = std::make_shared<HeldKeys>();
        AppShortcuts keys(registry, settings);
        keys.start([](ShortcutId) {});
        const QStringList held = registry->held.keys();
        ASSERT_FALSE(held.isEmpty());
        {
            ShortcutRecorder rec(keys);
            if (recording) {
                rec.toggle(ShortcutId::shelf);
                ASSERT_EQ(rec.recording(), ShortcutId::shelf);
                EXPECT_TRUE(registry->held.isEmpty());
            }
        }
        EXPECT_EQ(registry->held.keys(), held);
    }
}

// The shortcuts page outlives its recorder for a moment when the setup model goes first (the
// page's deletion is deferred): a rebuild the app's shortcuts ask for then builds no rows over
// the recorder that is gone.
TEST(SetupModel, AShortcutsPageWhoseRecorderWentRebuildsNothing) {
    test::TempDir dir;
    VetraStore store(dir.path());
    auto settings = std::make_shared<AppSettings>(store);
    auto registry = std::make_shared<HeldKeys>();
    AppShortcuts keys(registry, settings);
    keys.start([](ShortcutId) {});
    auto rec = std::make_unique<ShortcutRecorder>(keys);
    std::unique_ptr<QWidget> page(SetupPageViews::shortcuts(keys, *rec, nullptr));
    const auto rows = [&page] {
        int n = 0;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("shortcut-")) && w->isVisibleTo(page.get())) ++n;
        return n;
    };
    test::turnTheLoop();
    ASSERT_GT(rows(), 0);
    rec.reset();
    keys.set(ShortcutId::shelf, QStringLiteral("Ctrl+Alt+F"));
    test::turnTheLoop();
    EXPECT_EQ(rows(), 0);
}
