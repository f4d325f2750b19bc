// What the app says about the computer it runs on, read from the views its own start-up builds
// from a fresh home, each painted as a monitor would show it: once on a desktop with no sound
// server, no microphone, no location service, no network and a keyring with no default
// collection, and once where a sound server, a location service, a login keyring and GitHub
// answer (a private PulseAudio, a GeoClue stand-in, gnome-keyring with its login collection,
// a local GitHub). Every sentence must be true on the machine where it is said.
#include "VetraNative/App/AppDelegate.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EndsWithProgram.h"
#include "Support/EventLoop.h"
#include "Support/GeoClueStandIn.h"
#include "Support/LocalHTTP.h"
#include "Support/PaintedWords.h"
#include "Support/PulseServer.h"
#include "Support/RootScreen.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Music/MusicRules.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Setup/SetupRowWords.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Voice/VoiceWords.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Notes/Views/NoteRowView.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/PanelToast.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shell/LoginItem.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace vetra;
using test::PaintedWords;
using test::ScopedEnv;
using test::waitFor;

namespace {

// gnome-keyring's Secret Service on the run's session bus, keeping its files in `home`: with its
// login collection (made and unlocked with a password, as a desktop login does) or with none,
// so the default alias names no collection and the first save must make one.
class Keyring {
public:
    Keyring(const QString& home, bool login) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        daemon_.setProcessEnvironment(env);
        daemon_.setStandardOutputFile(QProcess::nullDevice());
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        test::endsWithProgram(daemon_);
        QStringList args{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
        if (login) args << QStringLiteral("--unlock");
        daemon_.start(QStringLiteral("gnome-keyring-daemon"), args);
        if (!daemon_.waitForStarted(10000)) return;
        if (login) daemon_.write("pw");
        daemon_.closeWriteChannel();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        up_ = waitFor([&] { return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                      60000);
    }
    // Its files go with the home; nothing of it needs to be written out first.
    ~Keyring() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    bool up() const { return up_; }

private:
    QProcess daemon_;
    bool up_ = false;
};

// The machine a case runs on: which of the desktop's services answer.
struct Machine {
    bool sound = false;    // a sound server (with no input device: still no microphone)
    bool location = false; // a location service with a fix
    bool login = false;    // a keyring with its login collection
    bool github = false;   // GitHub answers (the rest of the network stays away)
};

// One place of the app and what it must say there: every sentence of `says`, none of `never`.
struct Place {
    const char* name;
    std::function<QWidget*()> view;
    QStringList says;
    QStringList never;
    // Its words must stand clear of each other: none painted over another.
    bool apart = false;
};

// A contributions page of one day, as github.com serves it.
const QByteArray contributions = R"(<td class="ContributionCalendar-day" data-date="2025-06-02" data-level="1" id="c1"></td>
<tool-tip for="c1" class="sr-only">3 contributions on June 2nd.</tool-tip>)";

class MachineWords : public ::testing::Test, protected test::AppHome {
protected:
    // The keyring answers for real; nothing reaches the network, whatever this machine has.
    ScopedEnv realVault{"VETRA_VAULT", std::nullopt};
    ScopedEnv noYouTube{"VETRA_FAKE_YOUTUBE", QByteArray("http://127.0.0.1:9")};
    ScopedEnv quiet{"VETRA_NO_NOTIFY", QByteArray("1")};
    std::optional<ScopedEnv> runtime;
    std::unique_ptr<Keyring> keyring;
    std::unique_ptr<test::PulseServer> pulse;
    std::unique_ptr<test::GeoClueBus> geoclue;
    std::unique_ptr<test::LocalHTTP> github;
    std::optional<ScopedEnv> fakeGithub;
    std::unique_ptr<AppDelegate> app;
    // Views a place made to be read; they go before the app.
    std::vector<std::unique_ptr<QWidget>> bodies;

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            GTEST_SKIP() << "needs gnome-keyring";
        ASSERT_EQ(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"), qgetenv("DBUS_SESSION_BUS_ADDRESS"))
            << "the private bus plays the system bus too";
        const QString run = home + QStringLiteral("/run");
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        runtime.emplace("XDG_RUNTIME_DIR", run.toUtf8());
        // A user who chose the computer's location for the weather, and a bot waiting for them.
        VetraStore::shared().write({{QStringLiteral("weather.useLocation"), JSONValue(true)}});
        homeDir.write(QStringLiteral(".local/share/vetra/bots-bridge.json"),
                      R"({"version":1,"updatedAt":"2025-03-01T10:00:00.000Z","bots":[)"
                      R"({"id":"ada","name":"Ada Bot","agentId":"","unread":1,"updatedAt":"2025-03-01T10:00:00.000Z"}],)"
                      R"("outbox":[]})");
    }
    void TearDown() override {
        bodies.clear();
        app.reset();
        fakeGithub.reset();
        github.reset();
        geoclue.reset();
        pulse.reset();
        keyring.reset();
        Env::resetForTesting();
    }

    void equip(const Machine& m) {
        keyring = std::make_unique<Keyring>(home, m.login);
        ASSERT_TRUE(keyring->up()) << "gnome-keyring took its bus name";
        if (m.sound) {
            pulse = std::make_unique<test::PulseServer>();
            ASSERT_TRUE(pulse->up());
        }
        if (m.location) geoclue = std::make_unique<test::GeoClueBus>(test::GeoClueStandIn::Mode::fix);
        if (m.github) {
            github = std::make_unique<test::LocalHTTP>();
            github->answer = [](const test::LocalHTTP::Seen& seen) {
                if (seen.path.startsWith("/users/ann/contributions")) return test::LocalHTTP::Reply{200, contributions, "text/html"};
                return test::LocalHTTP::Reply{404, "", "text/html"};
            };
            fakeGithub.emplace("VETRA_FAKE_GITHUB", github->url().toUtf8());
        }
        Env::resetForTesting();
    }

    // A tile's body, as the panel shows it, kept until the case ends.
    QWidget* body(const char* id, QSize size = {296, 420}) {
        Tile* tile = app->services()->tiles().tile(QString::fromLatin1(id));
        if (!tile) return nullptr;
        bodies.emplace_back(tile->body(app->ctx()));
        QWidget* w = bodies.back().get();
        w->resize(size);
        w->show();
        test::turnTheLoop();
        return w;
    }

    // The page of the setup home that `focus` leads to, whole (as it scrolls).
    QWidget* setupPage(const QString& focus) {
        SetupWindow& setup = *app->setupWindow();
        if (!setup.window() || setup.mode() != SetupWindow::Mode::home) setup.openHome(focus);
        else setup.nav().focus(focus);
        QWidget* shown = nullptr;
        waitFor([&] {
            shown = nullptr;
            if (!setup.window()) return false;
            for (QWidget* c : setup.window()->findChildren<QWidget*>(QStringLiteral("pageColumn")))
                if (c->isVisible()) shown = c;
            return shown != nullptr;
        }, 30000);
        return shown;
    }

    // Where VETRA_SHOTS names a folder, the screen as a monitor shows it after each place is
    // read, for a person to look at: the place's window on top.
    QString machineName;
    void shoot(const char* place, QWidget* view, const QString& sentence = {}) {
        if (qEnvironmentVariableIsEmpty("VETRA_SHOTS") || !view) return;
        view->window()->raise();
        // A long page is scrolled to the sentence the place is about.
        for (QLabel* label : view->findChildren<QLabel*>())
            if (!sentence.isEmpty() && label->isVisible() && label->text().contains(sentence.left(30)))
                for (QWidget* up = label->parentWidget(); up; up = up->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                        scroll->ensureWidgetVisible(label, 0, 160);
                        break;
                    }
        test::turnTheLoop();
        const QString scheme = ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark")
                                                                                        : QStringLiteral("light");
        QString name = machineName + u'-' + QString::fromUtf8(place) + u'-' + scheme;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        test::keepShot(test::settledFramebuffer(), name);
    }

    // Reads every place and says what it got wrong. A place's words are read until all it must
    // say is there (its parts come on later turns), then once more for what it must never say.
    void read(const QList<Place>& places) {
        for (const Place& p : places) {
            // A page built again while it is read is looked for again.
            QPointer<QWidget> view = p.view();
            ASSERT_NE(view, nullptr) << p.name;
            QString said;
            const bool whole = waitFor([&] {
                if (!view) view = p.view();
                if (!view) return false;
                const PaintedWords words(*view);
                said = words.said();
                for (const QString& s : p.says)
                    if (!words.says(s)) return false;
                // A row that grew for a new state is laid out again on a later turn.
                return !p.apart || words.overlapping().isEmpty();
            }, 30000);
            shoot(p.name, view, p.says.isEmpty() ? QString() : p.says.last());
            for (const QString& s : p.says)
                EXPECT_TRUE(said.contains(s)) << p.name << " does not say \"" << s.toStdString()
                                              << "\"; it says: " << said.toStdString();
            if (!whole) continue;
            if (p.apart && view) {
                const QString over = PaintedWords(*view).overlapping();
                EXPECT_TRUE(over.isEmpty()) << p.name << " paints words over each other: " << over.toStdString();
            }
            for (const QString& s : p.never)
                EXPECT_FALSE(said.contains(s)) << p.name << " says \"" << s.toStdString() << "\": " << said.toStdString();
        }
    }

    // A key the app holds now ("Control+Alt+M"), pressed and let go as fingers do.
    void press(ShortcutId id) {
        QString accelerator;
        for (const ShortcutView& v : AppShortcuts::shared().views())
            if (v.id == id) accelerator = v.accelerator;
        ASSERT_FALSE(accelerator.isEmpty()) << "the app holds the key " << rawValue(id).toStdString();
        QList<quint32> keys;
        for (const QString& part : accelerator.split(u'+')) {
            if (part == QLatin1String("Control")) keys << XK_Control_L;
            else if (part == QLatin1String("Alt")) keys << XK_Alt_L;
            else if (part == QLatin1String("Shift")) keys << XK_Shift_L;
            else if (part == QLatin1String("Super")) keys << XK_Super_L;
            else if (part == QLatin1String("Space")) keys << XK_space;
            else if (part.size() == 1 && part[0].isLetter()) keys << quint32(XK_a + (part[0].toLower().unicode() - u'a'));
            else if (part.size() == 1 && part[0].isDigit()) keys << quint32(XK_0 + (part[0].unicode() - u'0'));
            else FAIL() << "a key this test cannot type: " << accelerator.toStdString();
        }
        X11Connection& x = *X11Connection::shared();
        for (const quint32 k : keys)
            xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, x.keycode(k), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, x.keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x.flush();
    }

    void run(const Machine& m);
};

void MachineWords::run(const Machine& m) {
    machineName = m.sound ? QStringLiteral("equipped") : QStringLiteral("bare");
    equip(m);
    if (HasFatalFailure()) return;
    app = std::make_unique<AppDelegate>();
    app->applicationDidFinishLaunching();
    ASSERT_NE(app->setupWindow(), nullptr);
    SetupWindow& setup = *app->setupWindow();
    ASSERT_TRUE(waitFor([&] { return setup.window() && setup.flow() && setup.flow()->arrived(); }, 30000))
        << "the welcome shows on a first run";

    // The welcome's first words promise only what this desktop does.
    read({{"The welcome's hello", [&] { return setup.window(); }, {QStringLiteral("follow what you play")},
           {QStringLiteral("play along with your music")}}});

    // The welcome's permissions step, reached with its own button, once every row has its state.
    QAbstractButton* start = nullptr;
    for (auto* b : setup.window()->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Get started") && b->isVisible()) start = b;
    ASSERT_NE(start, nullptr);
    start->click();
    FlowPermissions* rows = nullptr;
    ASSERT_TRUE(waitFor([&] { return (rows = setup.window()->findChild<FlowPermissions*>()) != nullptr; }, 30000));
    ASSERT_TRUE(waitFor([&] {
        for (Setup::PermissionKind kind : Setup::allPermissionKinds())
            if (rows->stateText(kind).isEmpty() || rows->stateText(kind) == FlowPermissions::checking) return false;
        return true;
    }, 60000)) << "the welcome's rows settle";
    QStringList lines;
    for (Setup::PermissionKind kind : Setup::allPermissionKinds()) lines << Setup::permissionRow(kind).line;
    const Setup::KeyPlace keys = m.login ? Setup::KeyPlace::keyring : Setup::KeyPlace::newKeyring;
    // The step is built again when the look changes: its rows are looked for at each reading.
    const Place welcome{"The welcome's permissions step",
                        [&]() -> QWidget* {
                            QWidget* shown = nullptr;
                            for (auto* r : setup.window()->findChildren<FlowPermissions*>())
                                if (r->isVisible()) shown = r->parentWidget();
                            return shown;
                        },
                        QStringList{Setup::permissionsUnlocks(keys), Setup::privacySentence(keys)} + lines,
                        m.login ? QStringList{QStringLiteral("no keyring yet")}
                                : QStringList{QStringLiteral("nothing pops up later")},
                        true};
    read({welcome});
    if (!qEnvironmentVariableIsEmpty("VETRA_SHOTS")) {
        ThemeController::shared().choose(ThemePref::dark);
        read({welcome});
        ThemeController::shared().choose(ThemePref::light);
    }

    // The run after the welcome.
    setup.window()->close();
    ASSERT_TRUE(waitFor([&] { return app->notch() != nullptr && app->isUp() && app->panelView(); }, 30000));
    TileContext& ctx = app->ctx();
    ASSERT_TRUE(waitFor([&] { return ctx.soundServer().has_value(); }, 30000)) << "the sound server was asked";
    ASSERT_EQ(*ctx.soundServer(), m.sound);

    // The desktop's task lists were read (the calendar store answers on this bus).
    ASSERT_TRUE(waitFor([&] {
        const DayService* day = app->services()->day();
        const auto reminders = day ? day->view().source(DaySourceId::reminders) : std::nullopt;
        return reminders && reminders->state == DaySourceState::ok;
    }, 60000)) << "the day reads the desktop's task lists";

    // The handle: where the keyring keeps it, saved in Setup's GitHub row, which the card then
    // follows; elsewhere typed on the GitHub card, as a user types it there.
    if (m.login) {
        Connections* hub = app->services()->connections();
        ASSERT_TRUE(hub);
        QCoro::waitFor(hub->save(ConnectionId::github, {{SecretKey::githubUser, QStringLiteral("ann")}}));
        ASSERT_EQ(hub->get(SecretKey::githubUser), QStringLiteral("ann")) << "the keyring kept the handle";
        QWidget* gitHubCard = body("github");
        ASSERT_TRUE(gitHubCard);
        // ann's own calendar (three contributions), not the sample under an empty name field.
        EXPECT_TRUE(waitFor([&] {
            const PaintedWords words(*gitHubCard);
            return words.says(QStringLiteral("3 contributions in")) && !words.says(QStringLiteral("Your GitHub username"));
        }, 30000)) << "the GitHub card does not follow the handle saved in Setup: " << PaintedWords(*gitHubCard).said().toStdString();
    } else {
        QWidget* gitHubCard = body("github");
        ASSERT_TRUE(gitHubCard);
        auto* handle = gitHubCard->findChild<PindleField*>(QStringLiteral("userName"));
        ASSERT_TRUE(handle);
        handle->input()->setText(QStringLiteral("ann"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(handle->input(), &enter);
    }

    // Open at login, switched on in General as a user switches it: the erase then names it.
    {
        QWidget* general = setupPage(QStringLiteral("general"));
        ASSERT_TRUE(general);
        QAbstractButton* login = nullptr;
        ASSERT_TRUE(waitFor([&] { return (login = general->findChild<QAbstractButton*>(QStringLiteral("loginSwitch"))) != nullptr; }));
        login->click();
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(LoginItem::defaultPlace().autostartDir + u'/' + LoginItem::entryFileName()); }))
            << "the switch wrote no autostart entry";
    }
    // Named by its path (under the home, or wherever XDG_CONFIG_HOME puts it).
    const QString autostart = QStringLiteral("/.config/autostart/") + LoginItem::entryFileName() +
                              QStringLiteral(", so Pindle no longer opens at login");

    const QString noSound = MusicWords::silent();
    const QString noLocation = WeatherService::noLocationService;
    const QString here = QStringLiteral("Using this computer\u2019s location");
    const QList<Place> places{
        {"The Music tile", [&] { return body("music"); }, {MusicWords::emptyLine(m.sound)},
         m.sound ? QStringList{QStringLiteral("No sound server")} : QStringList{QStringLiteral("plays right here")}},
        {"Setup, Your day", [&] { return setupPage(QStringLiteral("day")); },
         m.sound ? QStringList{QStringLiteral("Nothing to set up: YouTube music. No key needed")}
                 : QStringList{QStringLiteral("Nothing to set up: YouTube music. No key needed"), noSound},
         m.sound ? QStringList{noSound, QStringLiteral("out of the box")}
                 : QStringList{QStringLiteral("Already working"), QStringLiteral("out of the box")}},
        {"The weather's place editor",
         [&] {
             auto* tile = dynamic_cast<WeatherTile*>(app->services()->tiles().tile(QStringLiteral("weather")));
             if (!tile) return static_cast<QWidget*>(nullptr);
             tile->setEditing(true);
             return body("weather");
         },
         {m.location ? here : noLocation},
         m.location ? QStringList{noLocation} : QStringList{here, QStringLiteral("Use my location")}},
        {"Setup, Clipboard", [&] { return setupPage(QStringLiteral("clipboard")); },
         {QStringLiteral("From any app, at the top of the screen.")},
         {QStringLiteral("middle of the screen"), QStringLiteral("such as Foot")}},
        {"The welcome note in Notes",
         [&]() -> QWidget* {
             QWidget* notes = body("notes");
             auto* list = notes ? qobject_cast<NotesBody*>(notes) : nullptr;
             if (!list || list->rows().isEmpty()) return nullptr;
             list->rows().first()->click();
             waitFor([&] { return list->openness() >= 1; }, 10000);
             return notes;
         },
         {QStringLiteral("Press the talk key and ask Pindle for")}, {QStringLiteral("Press the talk key and say")}},
        {"Setup, General, Your data", [&] { return setupPage(QStringLiteral("general")); },
         m.login ? QStringList{QStringLiteral("~/.local/share/keyrings/login.keyring"),
                               QStringLiteral("encrypted in your desktop keyring")}
                 : QStringList{QStringLiteral("It has none yet: the first save makes one and asks you for its password.")},
         m.login ? QStringList{QStringLiteral("none yet")} : QStringList{QStringLiteral("login.keyring"), QStringLiteral("login keyring")}},
        {"Setup, General, Erase", [&] { return setupPage(QStringLiteral("general")); },
         {QStringLiteral("Reminders in the desktop's task list, those added through Pindle too"),
          QStringLiteral("The autostart entry "), autostart},
         {}},
        {"Setup, the Google row", [&] { return setupPage(QStringLiteral("gmail")); },
         {SetupRowWords::googleStepsLead(), QStringLiteral("2. ") + SetupRowWords::googleSteps().at(1)},
         {QStringLiteral("google-setup.md"), QStringLiteral("docs/")}},
        {"Setup, On the notch", [&] { return setupPage(QStringLiteral("notch")); },
         {QStringLiteral("Pindle dances"), QStringLiteral("and Pindle doesn\u2019t dance to it")}, {QStringLiteral("Vetra")}},
        {"What is real, GitHub", [&] { return setupPage(QStringLiteral("truth")); },
         {m.github ? QStringLiteral("Contributions fetched for github.com/ann.") : QStringLiteral("The GitHub card follows ann")},
         {QStringLiteral("No username saved"), QStringLiteral("GitHub answered: Could not reach")}},
        // Nothing has read the desktop's calendars yet: it has none to read, so the service
        // was never started.
        {"What is real, Calendar", [&] { return setupPage(QStringLiteral("truth")); },
         {QStringLiteral("The calendars have not been read yet.")}, {QStringLiteral("through Evolution Data Server")}},
        {"What is real, Music", [&] { return setupPage(QStringLiteral("truth")); },
         {m.sound ? QStringLiteral("The sound server answered") : QStringLiteral("No sound server answered")}, {}},
    };
    read(places);
    // Dark as well, for the eyes that look at the shots.
    if (!qEnvironmentVariableIsEmpty("VETRA_SHOTS")) {
        ThemeController::shared().choose(ThemePref::dark);
        read(places);
        ThemeController::shared().choose(ThemePref::light);
    }

    // Reminders and Calendar's Test reads them: the service is started and read, and then, only
    // then, the row and the report say so.
    {
        QWidget* day = setupPage(QStringLiteral("day"));
        ASSERT_TRUE(day);
        QAbstractButton* test = nullptr;
        ASSERT_TRUE(waitFor([&] {
            QWidget* row = day->findChild<QWidget*>(QStringLiteral("row-macos"));
            return row && (test = row->findChild<QAbstractButton*>(QStringLiteral("test"))) && test->isEnabled();
        }, 30000)) << "no Test on the Reminders and Calendar row";
        test->click();
        ASSERT_TRUE(waitFor([&] {
            const auto& facts = app->setupWindow()->model().facts();
            return facts && facts->desktopCalendar.calendar.state == Setup::PermissionState::ok &&
                   facts->desktopCalendar.calendar.read;
        }, 90000)) << "the Test read nothing";
    }
    read({{"What is real, Calendar once read", [&] { return setupPage(QStringLiteral("truth")); },
           {QStringLiteral("Desktop Calendar through Evolution Data Server, 0 events today.")},
           {QStringLiteral("The calendars have not been read yet.")}}});

    // The assistant while a bot waits (the panel, opened by its key, read the bots' bridge),
    // then with the bots switched off in Setup.
    press(ShortcutId::toggle);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return ctx.panelOpen(); }, 30000)) << "the panel's key opens it";
    QWidget* assistant = body("vetra");
    ASSERT_TRUE(assistant);
    read({{"The assistant tile, bots shown", [&] { return assistant; }, {QStringLiteral("A bot is waiting")}, {}}});
    QWidget* workspace = setupPage(QStringLiteral("workspace"));
    ASSERT_TRUE(workspace);
    QAbstractButton* showBots = nullptr;
    ASSERT_TRUE(waitFor([&] { return (showBots = workspace->findChild<QAbstractButton*>(QStringLiteral("showBots"))) != nullptr; }));
    showBots->click();
    ASSERT_TRUE(waitFor([&] { return !ctx.showBots(); }));
    read({{"The assistant tile, bots switched off", [&] { return assistant; }, {QStringLiteral("Ask me anything")},
           {QStringLiteral("bot is waiting"), QStringLiteral("bots are waiting")}}});
    // The tiles as the open panel shows them, for the shots.
    if (!qEnvironmentVariableIsEmpty("VETRA_SHOTS"))
        for (const ThemePref scheme : {ThemePref::light, ThemePref::dark}) {
            ThemeController::shared().choose(scheme);
            for (const char* id : {"music", "weather", "notes", "vetra"}) {
                ctx.selectTab(QString::fromLatin1(id), true, true, true);
                waitFor([] { return false; }, 1500);
                shoot((QByteArray("The panel at ") + id).constData(), app->panelView());
            }
        }
    ThemeController::shared().choose(ThemePref::light);

    // The talk key, pressed as a user presses it: the panel opens on the assistant, which
    // cannot hear, and its toast says why.
    press(ShortcutId::dictate);
    if (HasFatalFailure()) return;
    PanelToast* toast = nullptr;
    ASSERT_TRUE(waitFor([&] {
        toast = app->panelView()->toast();
        return toast && toast->text().has_value();
    }, 30000)) << "the talk key's toast";
    read({{"The talk card's toast", [&] { return static_cast<QWidget*>(toast); },
           {VoiceWords::micMissing(m.sound)},
           m.sound ? QStringList{VoiceWords::noSoundServer} : QStringList{QStringLiteral("sound settings")}}});
}

} // namespace

TEST_F(MachineWords, OnABareDesktopEverySentenceIsTrue) { run(Machine{}); }

TEST_F(MachineWords, OnAnEquippedDesktopEverySentenceIsTrue) { run(Machine{true, true, true, true}); }
