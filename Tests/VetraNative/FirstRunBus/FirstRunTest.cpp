// The real app's start-up from a fresh home: the welcome's permission rows, the setup rows,
// the report of what is real and the tiles read one fact per capability, so no two screens say
// different things about the calendar, the reminders or speech to text, at any moment.
#include "VetraNative/App/AppDelegate.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/FlowState.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Voice/SpeechRecognizer.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <map>

using namespace vetra;
using Setup::PermissionKind;

namespace {

QAbstractButton* visibleButton(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
}

std::optional<SetupTruth::Row> reportRow(const SetupModel& m, const char* id) {
    if (!m.truth()) return std::nullopt;
    for (const SetupTruth::Row& r : m.truth()->rows)
        if (r.id == QLatin1String(id)) return r;
    return std::nullopt;
}

const QString allowed = QStringLiteral("Allowed");

} // namespace

TEST(FirstRun, TheWelcomeAndWhatIsRealReadOneFactPerCapability) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    if (qEnvironmentVariable("VETRA_EDS_BUS") != QLatin1String("1")) GTEST_SKIP() << "needs the calendar store's bus";
    if (!PocketSphinxRecognizer::Model::installed().present()) GTEST_SKIP() << "needs the speech model (pocketsphinx-en-us)";
    // A fresh home (the bus runner's): nothing stored, the first run not seen.
    const QString home = QDir::homePath();
    ASSERT_FALSE(QFile::exists(home + QStringLiteral("/vetra/vetra-store.json")));
    test::ScopedEnv data("VETRA_DATA_DIR", (home + QStringLiteral("/vetra")).toUtf8());
    const QString run = home + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", run.toUtf8());
    test::ScopedEnv quiet("VETRA_NO_NOTIFY", QByteArray("1"));
    // A calendar the user added to the desktop: there is something for the day to read, so it
    // reads the service (one with nothing to read is never started, and then no screen may say
    // a calendar was read).
    {
        const QString sources = home + QStringLiteral("/.config/evolution/sources");
        QDir().mkpath(sources);
        QFile work(sources + QStringLiteral("/work.source"));
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        work.write("[Data Source]\nDisplayName=Work\nEnabled=true\n\n[Calendar]\nBackendName=local\n");
    }
    Env::resetForTesting();

    auto app = std::make_unique<AppDelegate>();
    app->applicationDidFinishLaunching();
    ASSERT_NE(app->setupWindow(), nullptr);
    SetupWindow& setup = *app->setupWindow();
    ASSERT_TRUE(test::waitFor([&] { return setup.window() && setup.flow() && setup.flow()->arrived(); }, 30000))
        << "the welcome shows on a first run";
    // The run's services are there for the welcome already.
    ASSERT_NE(app->services(), nullptr);
    ASSERT_NE(app->services()->day(), nullptr);

    // Every state each row of the welcome shows, from the first to the last.
    std::map<PermissionKind, QStringList> shown;
    FlowPermissions* rows = nullptr;
    const auto note = [&] {
        if (!rows) return;
        for (PermissionKind kind : {PermissionKind::calendar, PermissionKind::reminders, PermissionKind::speech}) {
            const QString now = rows->stateText(kind);
            if (shown[kind].isEmpty() || shown[kind].last() != now) shown[kind] << now;
        }
    };

    // On to the permissions step as a user goes, with the welcome's own button.
    QAbstractButton* start = visibleButton(setup.window(), QStringLiteral("Get started"));
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_TRUE(test::waitFor([&] { return (rows = setup.window()->findChild<FlowPermissions*>()) != nullptr; }));
    QObject::connect(&app->services()->setup()->permissions(), &Permissions::statesChanged, rows, note);
    note();
    // The calendar store starts by bus activation and the day reads it: the rows take its
    // answer in place.
    const auto settled = [&] {
        note();
        for (PermissionKind kind : {PermissionKind::calendar, PermissionKind::reminders, PermissionKind::speech})
            if (rows->stateText(kind) == FlowPermissions::checking || rows->stateText(kind).isEmpty()) return false;
        return true;
    };
    ASSERT_TRUE(test::waitFor(settled, 60000)) << rows->stateText(PermissionKind::calendar).toStdString();

    // What is real, read by the same setup model once the day's reading is in.
    SetupModel& m = *app->services()->setup();
    const auto reportRead = [&] {
        const auto calendar = reportRow(m, "calendar");
        return calendar && !calendar->detail.contains(QStringLiteral("not been read yet")) && reportRow(m, "stt");
    };
    ASSERT_TRUE(test::waitFor(reportRead, 30000));
    const SetupTruth::Row calendar = *reportRow(m, "calendar");
    const SetupTruth::Row speech = *reportRow(m, "stt");
    const SetupTruth::Row reminders = *reportRow(m, "tasks");

    // The calendar store and the speech model are there: each screen says so, and says it alike.
    // Speech hears through a microphone: where the sound server has none, every screen says
    // there is nothing to hear, and none calls it working.
    const bool hears = PulseAudio::shared()->hasCaptureSource();
    EXPECT_EQ(rows->stateText(PermissionKind::calendar), allowed);
    EXPECT_EQ(calendar.state, SetupTruth::Row::State::live) << calendar.detail.toStdString();
    const QString notHere = Setup::permissionStateWords(Setup::PermissionGrant::unavailable);
    EXPECT_EQ(rows->stateText(PermissionKind::speech), hears ? allowed : notHere);
    EXPECT_EQ(speech.state, hears ? SetupTruth::Row::State::live : SetupTruth::Row::State::unavailable)
        << speech.detail.toStdString();
    if (!hears) {
        EXPECT_TRUE(speech.detail.contains(QStringLiteral("no microphone"))) << speech.detail.toStdString();
    }
    EXPECT_EQ(rows->stateText(PermissionKind::reminders), allowed);
    EXPECT_FALSE(reminders.detail.contains(QStringLiteral("not available"), Qt::CaseInsensitive))
        << reminders.detail.toStdString();
    // The setup rows take the day's first gathering, which a slow start brings a little later.
    EXPECT_TRUE(test::waitFor([&] { return Setup::isWorking(m.status(Setup::RowId::desktopCalendar)); }, 30000))
        << m.status(Setup::RowId::desktopCalendar).detail.toStdString();
    EXPECT_TRUE(test::waitFor([&] {
        const Setup::RowStatus now = m.status(Setup::RowId::speech);
        return hears ? Setup::isWorking(now) : now.state == Setup::RowState::unavailable;
    }, 30000)) << m.status(Setup::RowId::speech).detail.toStdString();
    // And at no moment did the welcome call missing what the others call working, nor the
    // other way round.
    for (const auto& [kind, states] : shown) {
        const bool working = kind != PermissionKind::speech || hears;
        EXPECT_FALSE(states.contains(working ? notHere : allowed))
            << Setup::rawValue(kind).toStdString() << ": " << states.join(QStringLiteral(" → ")).toStdString();
    }

    // The welcome's window goes; the run launches, and its Today tile reads the same calendar:
    // the meetings of the store, never the sample behind the invitation to allow it.
    setup.window()->close();
    ASSERT_TRUE(test::waitFor([&] { return app->notch() != nullptr; }, 30000));
    Tile* today = app->services()->tiles().tile(QStringLiteral("today"));
    ASSERT_NE(today, nullptr);
    std::unique_ptr<QWidget> body(today->body(app->ctx()));
    body->resize(296, 420);
    body->show();
    test::turnTheLoop();
    EXPECT_EQ(body->findChild<PreviewEmpty*>(), nullptr) << "Today draws its sample while the welcome said Allowed";
    body.reset();
    app.reset();
    Env::resetForTesting();
}
