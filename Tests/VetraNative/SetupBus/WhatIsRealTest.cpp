// The setup's report of what is real, read by the app's own setup model, day and connections
// hub on a private session bus where the desktop's calendar store and keyring are missing, or
// owned by a program that takes every call and never answers.
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/App/AppServicesDeps.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"

#include "Support/TempDir.h"
#include "VetraCore/Setup/SetupRows.h"
#include "VetraCore/Support/ChildProcess.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

using namespace vetra;

namespace {

constexpr const char* kChild = "VETRA_TEST_WHAT_IS_REAL_CHILD";

// Takes every call to every path of the connection and answers none of them.
class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// Owns the names on a connection of its own for as long as it lives.
class SilentOwner {
public:
    explicit SilentOwner(const QStringList& names)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent-owner"))),
          names_(names) {
        ok_ = bus_.isConnected() && bus_.registerVirtualObject(QStringLiteral("/"), &silent_, QDBusConnection::SubPath);
        for (const QString& name : names_) ok_ = ok_ && bus_.registerService(name);
    }
    ~SilentOwner() {
        for (const QString& name : names_) bus_.unregisterService(name);
        bus_.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-owner"));
    }
    bool ok() const { return ok_; }

private:
    Silent silent_;
    QDBusConnection bus_;
    QStringList names_;
    bool ok_ = false;
};

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSources = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
const QString kCalendars = QStringLiteral("org.gnome.evolution.dataserver.Calendar8");

// What the page would show at one moment: the report's rows and every setup row's words.
QJsonObject snapshot(const SetupModel& m, qint64 at) {
    QJsonObject out;
    out.insert(QStringLiteral("at"), at);
    if (m.truth()) {
        QJsonObject rows;
        for (const SetupTruth::Row& r : m.truth()->rows) rows.insert(r.id, r.detail);
        out.insert(QStringLiteral("report"), rows);
        out.insert(QStringLiteral("summary"), m.truth()->summary);
        out.insert(QStringLiteral("degraded"), QJsonArray::fromStringList(m.truth()->degraded));
    }
    QJsonObject setup;
    for (Setup::RowId id : Setup::allRowIds()) setup.insert(Setup::rawValue(id), m.status(id).detail);
    out.insert(QStringLiteral("setup"), setup);
    out.insert(QStringLiteral("facts"), bool(m.facts()));
    return out;
}

} // namespace

// Runs in a child of its own (the app's shared services are made once per process): starts the
// setup model as the app does and writes what it shows each time it changes, until every row
// has said what it found or 40 s have passed.
TEST(WhatIsReal, Child) {
    if (qEnvironmentVariable(kChild) != QLatin1String("1")) GTEST_SKIP() << "run by the cases below";
    // The run's day, handed to the setup model as the app hands it: through its services.
    TileContext ctx;
    const std::shared_ptr<Connections> hub = ConnectionsHub::forApp();
    AppServices::Deps deps;
    deps.ctx = &ctx;
    AppServices::dayForApp(deps, *hub);
    AppServices services(std::move(deps));
    ASSERT_NE(services.day(), nullptr);
    SetupModel::Deps setupDeps = setupDepsOf(services);
    setupDeps.connections = hub.get();
    SetupModel m(setupDeps);
    ASSERT_EQ(m.day(), services.day());
    services.day()->start();
    QElapsedTimer clock;
    clock.start();
    QJsonArray seen;
    QObject::connect(&m, &SetupModel::changed, [&] { seen.append(snapshot(m, clock.elapsed())); });
    m.start();
    const auto settled = [&] {
        if (!m.truth() || !m.facts()) return false;
        for (const SetupTruth::Row& r : m.truth()->rows)
            if (r.detail.contains(QStringLiteral("not been read yet"))) return false;
        for (Setup::RowId id : Setup::allRowIds())
            if (m.status(id).detail.startsWith(QStringLiteral("Waiting")) || m.status(id).detail.startsWith(QStringLiteral("Checking")))
                return false;
        return true;
    };
    while (!settled() && clock.elapsed() < 40000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    seen.append(snapshot(m, clock.elapsed()));
    printf("SNAPSHOTS %s\n", QJsonDocument(seen).toJson(QJsonDocument::Compact).constData());
    fflush(stdout);
}

namespace {

// When a snapshot first showed what `holds` asks for; -1 when none did.
qint64 firstAt(const QJsonArray& seen, const std::function<bool(const QJsonObject&)>& holds) {
    for (const QJsonValue& v : seen)
        if (holds(v.toObject())) return qint64(v.toObject().value(QStringLiteral("at")).toDouble());
    return -1;
}

QString reportRow(const QJsonObject& s, const char* id) {
    return s.value(QStringLiteral("report")).toObject().value(QString::fromLatin1(id)).toString();
}
QString setupRow(const QJsonObject& s, const char* id) {
    return s.value(QStringLiteral("setup")).toObject().value(QString::fromLatin1(id)).toString();
}

} // namespace

// The setup's limit for a source is 10 s; the day gives the calendar store 20 s once its first
// gathering begins, 6 s after the start; the keyring has 10 s. The bounds below add room for a
// loaded machine.
TEST(WhatIsReal, TheReportComesInItsLimitWithTheSilentAndMissingServicesNamed) {
    struct Case {
        const char* name;
        QStringList silent;
        // What the report's calendar row and the setup's connection rows come to say.
        const char* calendar;
        const char* keys;
        bool keyringDegraded;
        // Whether the desktop holds a calendar the user added.
        bool calendarAdded;
    };
    const std::vector<Case> cases{
        {"missing", {}, "Desktop Calendar: The desktop's calendar service is not running.", "Needs your GitHub username.",
         false, true},
        {"silent",
         {kSecrets, kSources, kCalendars},
         "Desktop Calendar: Desktop Calendar did not answer in time.",
         "The desktop keyring is not answering, so the keys kept there could not be read.",
         true, true},
        // With nothing to read the silent service is never asked: the day is empty at once, and
        // no calendar was read.
        {"silent, with no calendar", {kSources, kCalendars}, "The calendars have not been read yet.",
         "Needs your GitHub username.", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentOwner owner(c.silent);
        ASSERT_TRUE(owner.ok());
        test::TempDir home;
        QMap<QString, QString> env;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys()) env.insert(key, system.value(key));
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        env.insert(QStringLiteral("VETRA_VAULT"), QStringLiteral("keyring"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("VETRA_DATA_DIR"), home.path() + QStringLiteral("/data"));
        // A calendar the user added: the store asks the service only when the desktop's
        // files say there is something to read.
        if (c.calendarAdded)
            home.write(QStringLiteral(".config/evolution/sources/work.source"),
                       "[Data Source]\nDisplayName=Work\nEnabled=true\n\n[Calendar]\nBackendName=local\n");
        const auto r = ChildProcess::run(QCoreApplication::applicationFilePath(),
                                         {QStringLiteral("--gtest_filter=WhatIsReal.Child")}, env, std::nullopt, 120);
        // The child's own verdict, not its exit status: in the sanitizer build the desktop
        // libraries' lasting allocations may still be listed after the case has passed.
        ASSERT_TRUE(r.started && !r.timedOut && r.out.contains(QStringLiteral("[  PASSED  ] 1 test")))
            << r.out.toStdString() << r.err.right(4000).toStdString();
        const qsizetype at = r.out.indexOf(QStringLiteral("SNAPSHOTS "));
        ASSERT_GE(at, 0) << r.out.toStdString();
        const QString json = r.out.mid(at + 10).section(QLatin1Char('\n'), 0, 0);
        const QJsonArray seen = QJsonDocument::fromJson(json.toUtf8()).array();
        ASSERT_FALSE(seen.isEmpty());
        const QJsonObject last = seen.last().toObject();

        const qint64 report = firstAt(seen, [](const QJsonObject& s) { return s.contains(QStringLiteral("report")); });
        EXPECT_GE(report, 0);
        EXPECT_LE(report, 12000) << "the report comes within its limit";

        const qint64 calendar = firstAt(seen, [&](const QJsonObject& s) { return reportRow(s, "calendar").contains(QString::fromLatin1(c.calendar)); });
        EXPECT_GE(calendar, 0) << reportRow(last, "calendar").toStdString();
        EXPECT_LE(calendar, 32000) << "the calendar row says so within the day's limit";
        EXPECT_FALSE(setupRow(last, "macos").startsWith(QStringLiteral("Checking"))) << setupRow(last, "macos").toStdString();

        const qint64 keys = firstAt(seen, [&](const QJsonObject& s) { return setupRow(s, "github") == QString::fromLatin1(c.keys); });
        EXPECT_GE(keys, 0) << setupRow(last, "github").toStdString();
        EXPECT_LE(keys, 13000) << "the rows say so within the keyring's patience";
        const QJsonArray degraded = last.value(QStringLiteral("degraded")).toArray();
        EXPECT_EQ(degraded.contains(QStringLiteral("keyring")), c.keyringDegraded) << QJsonDocument(degraded).toJson().toStdString();
    }
}
