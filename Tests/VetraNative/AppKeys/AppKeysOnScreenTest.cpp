// The app's keys end to end, on a private X server with a window manager: the app's own
// start-up, other programs' windows holding the keys first, and the user's pointer and keys
// sent through XTest on the real shortcuts. What reached a terminal is read from the program
// running in it; what reached an app, from that app's own record.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/AppServices.h"

#include "VetraCore/Shortcuts/ClashTable.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/FlowScreens.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/BarButtons.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/SetupGroupPage.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupModel.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/SeenBefore.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraNative/Notch/Window/XTestInput.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <optional>
#include <xcb/xcb.h>

#include <memory>

using namespace vetra;
using test::ScopedEnv;
using test::waitFor;
using Setup::PermissionKind;

namespace {

void holdFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void doubleClick(X11Connection& x, QPoint at) {
    test::pointTo(x, at);
    holdFor(60);
    test::click(x, at);
    holdFor(60);
    test::click(x, at);
}

QString contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class AppKeysOnScreen : public ::testing::Test, protected test::AppHome {
protected:
    // What a case adds to the environment before its launch: it goes with the case, after the
    // app and its threads, so no thread starting reads the environment while it changes.
    std::optional<ScopedEnv> caseEnv;
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    std::unique_ptr<AppDelegate> app;
    std::vector<std::unique_ptr<QProcess>> children;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(x->available() && x->hasXTest());
        Env::resetForTesting();
        test::seenBefore();
    }
    void TearDown() override {
        app.reset();
        // The process's shortcuts outlive a run (as they do the app's): the next case starts
        // from the defaults its own store gives.
        if (AppShortcuts::shared().controller())
            for (const ShortcutSpec& spec : Shortcuts::specs()) AppShortcuts::shared().set(spec.id, spec.defaultAccelerator);
        // Every program the case started ends with it.
        for (auto& child : children) {
            child->kill();
            child->waitForFinished(5000);
        }
        children.clear();
        ThemeController::shared().choose(ThemePref::light);
        Env::resetForTesting();
    }

    QProcess& start(const QString& program, const QStringList& arguments) {
        children.push_back(std::make_unique<QProcess>());
        QProcess& p = *children.back();
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString() << " did not start";
        return p;
    }
    // A terminal of the user's: xterm with a program of its own inside.
    QProcess& xterm(const QString& title, const QString& geometry, const QString& command,
                    const QStringList& resources = {}) {
        QStringList args{QStringLiteral("-T"), title, QStringLiteral("-fn"), QStringLiteral("fixed"),
                         QStringLiteral("-geometry"), geometry};
        for (const QString& r : resources) args << QStringLiteral("-xrm") << r;
        args << QStringLiteral("-e") << QStringLiteral("sh") << QStringLiteral("-c") << command;
        return start(QStringLiteral("xterm"), args);
    }
    // The window of a program the case started, as the window manager manages it.
    std::optional<xcb_window_t> windowOf(const QProcess& program) {
        return x->topWindowOf({qint32(program.processId())});
    }
    // The user gives a window the keys with a click on it.
    bool clickInto(xcb_window_t w) {
        // A window just mapped may still be placed by the window manager: a click that found
        // it elsewhere is made again, as the user would.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::optional<QRect> at = x->windowFrame(w);
            if (!at) return false;
            test::click(*x, at->center() + QPoint(0, 10));
            if (waitFor([&] { return x->activeWindow() == w; }, 3000)) return true;
        }
        return false;
    }
    void launch() {
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
    }
    static ClipPicker* picker() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<ClipPicker*>(w)) return p;
        return nullptr;
    }
    void pressShortcut(ShortcutId id) {
        const auto key = Shortcuts::x11Key(Shortcuts::normalizeConfig(AppSettings(VetraStore::shared()).shortcuts()).value(id));
        ASSERT_TRUE(key);
        QList<quint32> keys;
        if (key->modifiers & Shortcuts::controlMask) keys << XK_Control_L;
        if (key->modifiers & Shortcuts::altMask) keys << XK_Alt_L;
        if (key->modifiers & Shortcuts::shiftMask) keys << XK_Shift_L;
        if (key->modifiers & Shortcuts::superMask) keys << XK_Super_L;
        keys << key->keysym;
        test::chord(*x, keys);
    }
    // A picture of the whole screen as the X server shows it, kept where reviewers look when
    // asked to (VETRA_SHOTS).
    void keepScreen(const QString& name) {
        const QString folder = qEnvironmentVariable("VETRA_SHOTS");
        if (folder.isEmpty()) return;
        holdFor(900);
        const QImage image = test::rootFramebuffer();
        const QString theme = ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark")
                                                                                       : QStringLiteral("light");
        image.save(QDir(folder).filePath(name + u'-' + theme + QStringLiteral(".png")));
    }
};

// Three words copied in an xterm, the picker opened with its shortcut from another xterm
// running a program that reads the keyboard raw (and shows what it reads), an entry chosen
// and Return: the program in the terminal receives exactly that entry (a terminal takes
// Control+V as ^V, and the primary selection held another text); then the same from an app
// that pastes with Control+V only.
TEST_F(AppKeysOnScreen, ThePickerPastesIntoATerminalAndIntoAnAppWithTheKeysEachTakes) {
    caseEnv.emplace("VETRA_NO_WELCOME", QByteArray("1"));
    launch();
    ASSERT_TRUE(waitFor([&] { return app->hasLaunched() && app->services() && app->services()->shelf(); }, 20000));
    ShelfHub& hub = *app->services()->shelf();

    const QString typedIntoTerminal = home + QStringLiteral("/terminal.txt");
    const QString typedIntoApp = home + QStringLiteral("/app.txt");
    // The app pastes with Control+V only and owns the primary selection with another text,
    // as a program the user last selected something in.
    const QProcess& pasteApp = start(QStringLiteral(VETRA_PASTE_TARGET), {typedIntoApp, QStringLiteral("stale selection")});
    const QProcess& targetTerm = xterm(QStringLiteral("target"), QStringLiteral("60x8+40+440"),
                                       QStringLiteral("stty raw -echo; exec tee '%1'").arg(typedIntoTerminal));
    // Selecting a word in this xterm copies it to the clipboard, as Copy would.
    const QProcess& sourceTerm = xterm(QStringLiteral("source"), QStringLiteral("40x4+40+200"),
                                       QStringLiteral("printf 'alpha bravo charlie\\n'; exec sleep 600"),
                                       {QStringLiteral("XTerm*selectToClipboard: true")});
    std::optional<xcb_window_t> target, source, appWindow;
    ASSERT_TRUE(waitFor([&] {
        target = windowOf(targetTerm);
        source = windowOf(sourceTerm);
        appWindow = windowOf(pasteApp);
        return target && source && appWindow && QFile::exists(typedIntoTerminal) && QFile::exists(typedIntoApp);
    }, 20000)) << "the terminals and the app are up";

    // The words' cells: the font's cells are the window's inner size over its columns and rows,
    // inside a border of 2.
    const std::optional<QPoint> origin = x->windowOrigin(*source);
    ASSERT_TRUE(origin);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x->xcb(), xcb_get_geometry(x->xcb(), *source), nullptr);
    ASSERT_TRUE(geometry);
    const double cellW = (geometry->width - 4) / 40.0, cellH = (geometry->height - 4) / 4.0;
    free(geometry);
    const auto cell = [&](int column) {
        return *origin + QPoint(int(2 + (column + 0.5) * cellW), int(2 + 0.5 * cellH));
    };
    const std::pair<const char*, int> words[] = {{"alpha", 2}, {"bravo", 8}, {"charlie", 15}};
    for (const auto& [word, column] : words) {
        // Past the terminal's multi-click time, so a word's clicks never join the last one's.
        holdFor(700);
        doubleClick(*x, cell(column));
        ASSERT_TRUE(waitFor([&] {
            const auto entries = hub.clips().entries();
            return !entries.isEmpty() && entries.first().text == QString::fromUtf8(word);
        }, 10000)) << "the history takes " << word << "; the clipboard holds "
                   << QGuiApplication::clipboard()->text().toStdString();
    }
    ASSERT_EQ(hub.clips().entries().size(), 3);

    // Into the terminal: its window has the keys, the shortcut opens the picker over it, the
    // second entry is chosen.
    ASSERT_TRUE(clickInto(*target)) << "the click gives the terminal the keys";
    pressShortcut(ShortcutId::clipboard);
    ASSERT_TRUE(waitFor([&] {
        ClipPicker* p = picker();
        return p && p->open_() && x->activeWindow() == xcb_window_t(p->winId());
    }, 10000)) << "the shortcut opens the picker with the keys";
    keepScreen(QStringLiteral("picker-over-xterm"));
    test::type(*x, XK_Down);
    holdFor(200);
    test::type(*x, XK_Return);
    EXPECT_TRUE(waitFor([&] { return contents(typedIntoTerminal) == QLatin1String("bravo"); }, 15000))
        << "the terminal's program read: " << contents(typedIntoTerminal).toStdString();
    holdFor(500);
    EXPECT_EQ(contents(typedIntoTerminal), QStringLiteral("bravo")) << "only the entry, once";
    EXPECT_EQ(x->activeWindow(), *target) << "the keys are back in the terminal";
    keepScreen(QStringLiteral("pasted-into-xterm"));

    // Into the app: the history now starts with the entry just used.
    ASSERT_TRUE(clickInto(*appWindow)) << "the click gives the app the keys";
    pressShortcut(ShortcutId::clipboard);
    ASSERT_TRUE(waitFor([&] {
        ClipPicker* p = picker();
        return p && p->open_() && x->activeWindow() == xcb_window_t(p->winId());
    }, 10000)) << "the shortcut opens the picker again";
    test::type(*x, XK_Down);
    holdFor(200);
    test::type(*x, XK_Return);
    EXPECT_TRUE(waitFor([&] { return contents(typedIntoApp) == QLatin1String("charlie"); }, 15000))
        << "the app read: " << contents(typedIntoApp).toStdString();
    holdFor(500);
    EXPECT_EQ(contents(typedIntoApp), QStringLiteral("charlie"));
    EXPECT_EQ(contents(typedIntoTerminal), QStringLiteral("bravo")) << "nothing more reached the terminal";
}

// The shelf summoned by its shortcut from a terminal, then the clipboard picker by its own:
// the shelf folds as the picker comes, so the picker alone holds the keys and one Escape closes
// it. The pill's shelf card is read off the screen over the white terminal behind the pill.
TEST_F(AppKeysOnScreen, TheClipboardPickerFoldsTheSummonedShelfAndOneEscapeClosesIt) {
    caseEnv.emplace("VETRA_NO_WELCOME", QByteArray("1"));
    launch();
    ASSERT_TRUE(waitFor([&] { return app->hasLaunched() && app->notch() && app->notchPanel(); }, 20000));
    NotchController& notch = *app->notch();
    // A terminal under the top of the screen, white where the shelf card would stand.
    const QProcess& terminal = xterm(QStringLiteral("under"), QStringLiteral("120x30+200+0"), QStringLiteral("exec sleep 600"));
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = windowOf(terminal)).has_value(); }, 20000));
    ASSERT_TRUE(clickInto(*window)) << "the click gives the terminal the keys";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The band below the resting pill where the summoned shelf's card stands, as dark pixels.
    const auto shelfOnScreen = [&] {
        const QImage band = test::rootFramebuffer().copy(QRect(screen.center().x() - 90, 60, 180, 30));
        int dark = 0;
        for (int y = 0; y < band.height(); ++y)
            for (int xx = 0; xx < band.width(); ++xx)
                if (qGray(band.pixel(xx, y)) < 60) ++dark;
        return dark > band.width() * band.height() / 2;
    };
    ASSERT_TRUE(waitFor([&] { return !shelfOnScreen(); }, 10000)) << "the band is not white before the shelf";

    pressShortcut(ShortcutId::shelf);
    ASSERT_TRUE(waitFor([&] { return notch.shelf().summoned && shelfOnScreen(); }, 15000)) << "the shelf never came";
    pressShortcut(ShortcutId::clipboard);
    ASSERT_TRUE(waitFor([&] {
        ClipPicker* p = picker();
        return p && p->open_() && x->activeWindow() == xcb_window_t(p->winId());
    }, 10000)) << "the shortcut opens the picker with the keys";
    EXPECT_TRUE(waitFor([&] { return !notch.shelf().summoned; }, 10000)) << "the shelf stayed summoned under the picker";

    test::type(*x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return picker() && !picker()->open_(); }, 10000)) << "one Escape left the picker open";
    EXPECT_TRUE(waitFor([&] { return x->activeWindow() == *window; }, 10000)) << "the keys are not back in the terminal";
    EXPECT_TRUE(waitFor([&] { return !shelfOnScreen(); }, 15000)) << "the shelf's card stayed on the pill";
    EXPECT_FALSE(notch.shelf().summoned);
}

// The welcome's keys step, reached with another program's window active first: a click on a
// row's keys and a key pressed records it, as on the Shortcuts page: the new key is stored and
// shown, a key a terminal uses is taken with the page's warning, and once the welcome hands
// off the recorded key opens the picker from the terminal.
TEST_F(AppKeysOnScreen, TheWelcomesKeysStepRecordsKeysPressedOnTheKeyboard) {
    const AppSettings settings(VetraStore::shared());
    settings.setFirstRunSeen(false);
    settings.setOnboardingStep(QStringLiteral("shortcuts"));
    const QProcess& term = xterm(QStringLiteral("terminal"), QStringLiteral("60x8+40+500"), QStringLiteral("exec sleep 600"));
    std::optional<xcb_window_t> terminal;
    ASSERT_TRUE(waitFor([&] { return (terminal = windowOf(term)).has_value(); }, 20000));
    ASSERT_TRUE(clickInto(*terminal));

    launch();
    FlowKeys* step = nullptr;
    ASSERT_TRUE(waitFor([&] {
        step = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* keys = qobject_cast<FlowKeys*>(w); keys && keys->isVisible()) step = keys;
        return step != nullptr;
    }, 20000)) << "the welcome opens on its keys step";
    const auto keysOf = [&](ShortcutId id) -> QAbstractButton* {
        auto* row = step->findChild<QWidget*>(QStringLiteral("shortcut-") + rawValue(id));
        auto* caps = row ? row->findChild<QAbstractButton*>(QStringLiteral("keys")) : nullptr;
        return caps && caps->isVisible() ? caps : nullptr;
    };
    const auto stored = [&](ShortcutId id) {
        return Shortcuts::normalizeConfig(AppSettings(VetraStore::shared()).shortcuts()).value(id);
    };
    const auto record = [&](ShortcutId id, const QList<quint32>& keys) {
        QAbstractButton* caps = nullptr;
        // Pressed where the app has seen the pointer over the keys, standing where they stood a
        // moment before: the step may still be rising, and a click sent at once lands where they
        // no longer stand. A pointer that stood still while they came under it moves a pixel, as
        // a hand never stands still; a press the keys moved away from is made again, as a user
        // makes it.
        // A click toggles the recording: a press is made again only once the last one has had
        // its time to answer, and never over a recording that began late.
        const auto recordingNow = [&] { return (caps = keysOf(id)) && caps->text() == QLatin1String("Type the keys"); };
        bool recording = false;
        for (int tries = 0; tries < 3 && !recording; ++tries) {
            int wiggle = 0;
            QRect was;
            ASSERT_TRUE(waitFor([&] {
                if (!(caps = keysOf(id))) return false;
                const QRect now(caps->mapToGlobal(QPoint()), caps->size());
                const bool still = now == was;
                was = now;
                test::pointTo(*x, now.center() + QPoint(wiggle++ % 2, 0));
                holdFor(50);
                return still && caps->underMouse();
            }, 10000)) << "the pointer never came over the keys";
            if ((recording = recordingNow())) break;
            test::click(*x, caps->mapToGlobal(caps->rect().center()));
            recording = waitFor(recordingNow, 10000);
        }
        ASSERT_TRUE(recording) << "a click on the keys starts recording";
        test::chord(*x, keys);
    };
    EXPECT_EQ(keysOf(ShortcutId::clipboard)->text(),
              Shortcuts::displayAccelerator(Shortcuts::specOf(ShortcutId::clipboard).defaultAccelerator));

    ASSERT_NO_FATAL_FAILURE(record(ShortcutId::clipboard, {XK_Control_L, XK_Alt_L, XK_j}));
    EXPECT_TRUE(waitFor([&] { return stored(ShortcutId::clipboard) == QLatin1String("Control+Alt+J"); }, 10000))
        << "stored: " << stored(ShortcutId::clipboard).toStdString();
    EXPECT_TRUE(waitFor([&] { return keysOf(ShortcutId::clipboard) && keysOf(ShortcutId::clipboard)->text() == "Ctrl+Alt+J"; }, 10000));

    // A key the terminals use is taken, with the clash table's warning under its row.
    ASSERT_NO_FATAL_FAILURE(record(ShortcutId::agents, {XK_Control_L, XK_Shift_L, XK_f}));
    ASSERT_TRUE(waitFor([&] { return stored(ShortcutId::agents) == QLatin1String("Control+Shift+F"); }, 10000));
    const QString warning = *Shortcuts::keymapClash(QStringLiteral("Control+Shift+F"));
    EXPECT_TRUE(waitFor([&] {
        auto* row = step->findChild<QWidget*>(QStringLiteral("shortcut-agents"));
        if (!row) return false;
        for (QLabel* note : row->findChildren<QLabel*>(QStringLiteral("note")))
            if (note->isVisible() && note->text() == warning) return true;
        return false;
    }, 10000)) << "the row warns: " << warning.toStdString();
    keepScreen(QStringLiteral("welcome-keys"));

    // The welcome goes on to its last page and hands off; the run holds the recorded key.
    const auto button = [&](const QString& text) -> QAbstractButton* {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == text && b->isVisible()) return b;
        return nullptr;
    };
    QAbstractButton* next = nullptr;
    ASSERT_TRUE(waitFor([&] { return (next = button(QStringLiteral("Continue"))) != nullptr; }, 10000));
    holdFor(300);
    next = button(QStringLiteral("Continue"));
    ASSERT_TRUE(next);
    test::click(*x, next->mapToGlobal(next->rect().center()));
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("Take me to the pill")) != nullptr; }, 10000));
    holdFor(600); // the last page settles; its buttons may be made anew meanwhile
    QAbstractButton* finish = button(QStringLiteral("Take me to the pill"));
    ASSERT_TRUE(finish);
    test::click(*x, finish->mapToGlobal(finish->rect().center()));
    ASSERT_TRUE(waitFor([&] { return app->hasLaunched(); }, 20000)) << "the welcome hands off";
    ASSERT_TRUE(waitFor([&] {
        const auto views = AppShortcuts::shared().views();
        for (const ShortcutView& v : views)
            if (v.id == ShortcutId::clipboard) return v.state == ShortcutState::on && v.accelerator == "Control+Alt+J";
        return false;
    }, 10000)) << [] {
        std::string rows;
        for (const ShortcutView& v : AppShortcuts::shared().views())
            rows += rawValue(v.id).toStdString() + "=" + v.accelerator.toStdString() + "/" + rawValue(v.state).toStdString() + " ";
        return rows;
    }();
    // The rest of the app's start (its own shortcuts among it) can come turns after the
    // hand-off on a loaded machine: the key is pressed once the whole start has run.
    ASSERT_TRUE(waitFor([&] { return app->isUp(); }, 30000));
    ASSERT_TRUE(clickInto(*terminal));
    test::chord(*x, {XK_Control_L, XK_Alt_L, XK_j});
    EXPECT_TRUE(waitFor([&] {
        ClipPicker* p = picker();
        return p && p->open_();
    }, 10000)) << "the recorded key opens the picker from the terminal";
}

} // namespace

namespace {

// What a screen says about one capability, and whether it calls it there.
struct Said {
    const char* screen;
    QString words;
    bool there;
};

} // namespace

// A newcomer's first run on a computer that cannot hear (no sound server, so no microphone)
// and has no task list (no calendar store on the bus): every screen's words for hearing and
// for reminders, read from the views the run builds, tell one fact. Nothing calls hearing
// there, and typing is what the bar, the assistant and the notes offer.
TEST_F(AppKeysOnScreen, OnAComputerThatCannotHearEveryScreenSaysSoAndReminders) {
    ASSERT_FALSE(PulseAudio::shared()->hasCaptureSource()) << "this program runs with no sound server";
    const AppSettings settings(VetraStore::shared());
    settings.setFirstRunSeen(false);
    settings.setOnboardingStep(QStringLiteral("permissions"));
    launch();
    FlowPermissions* rows = nullptr;
    ASSERT_TRUE(waitFor([&] {
        rows = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<FlowPermissions*>(w); p && p->isVisible()) rows = p;
        return rows != nullptr;
    }, 20000)) << "the welcome opens on its permissions step";
    const QList<PermissionKind> kinds{PermissionKind::microphone, PermissionKind::speech, PermissionKind::reminders};
    ASSERT_TRUE(waitFor([&] {
        for (PermissionKind kind : kinds)
            if (rows->stateText(kind).isEmpty() || rows->stateText(kind) == FlowPermissions::checking) return false;
        return true;
    }, 30000)) << "the welcome's rows settle";
    SetupModel& m = *app->services()->setup();
    const auto truthRow = [&](const char* id) -> std::optional<SetupTruth::Row> {
        if (!m.truth()) return std::nullopt;
        for (const SetupTruth::Row& r : m.truth()->rows)
            if (r.id == QLatin1String(id)) return r;
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] {
        const auto stt = truthRow("stt");
        const auto tasks = truthRow("tasks");
        return stt && tasks && stt->state != SetupTruth::Row::State::live && m.facts() &&
               m.facts()->mic == Setup::MicAccess::absent &&
               m.status(Setup::RowId::desktopCalendar).state != Setup::RowState::checking;
    }, 30000)) << "what is real and the setup rows are read from the same facts: "
               << m.status(Setup::RowId::desktopCalendar).detail.toStdString();
    const QString notHere = Setup::permissionStateWords(Setup::PermissionGrant::unavailable);
    const auto truthSays = [&](const char* id) {
        const SetupTruth::Row r = *truthRow(id);
        return Said{"What is real", r.detail, r.state == SetupTruth::Row::State::live};
    };
    const auto rowSays = [&](Setup::RowId row) {
        const Setup::RowStatus s = m.status(row);
        return Said{"Setup", SetupKit::stateWords(s.state) + QStringLiteral(": ") + s.detail, Setup::isWorking(s)};
    };
    QList<Said> hearing{
        {"Welcome, microphone", rows->stateText(PermissionKind::microphone), rows->stateText(PermissionKind::microphone) != notHere},
        {"Welcome, speech", rows->stateText(PermissionKind::speech), rows->stateText(PermissionKind::speech) != notHere},
        rowSays(Setup::RowId::microphone),
        rowSays(Setup::RowId::speech),
        truthSays("stt"),
    };
    QList<Said> reminders{
        {"Welcome, reminders", rows->stateText(PermissionKind::reminders), rows->stateText(PermissionKind::reminders) != notHere},
        {"Setup, your day", m.status(Setup::RowId::desktopCalendar).detail,
         !m.status(Setup::RowId::desktopCalendar).detail.contains(QStringLiteral("Reminders is not available"))},
        {"What is real", truthRow("tasks")->detail, !truthRow("tasks")->detail.contains(QStringLiteral("no task list"))},
    };
    keepScreen(QStringLiteral("welcome-permissions-no-microphone"));

    // The Voice page's speech row, opened: what its buttons offer.
    SetupNav& nav = app->setupWindow()->nav();
    nav.setOpenRow(Setup::RowId::speech);
    {
        HomeRow speechRow(Setup::RowId::speech, nav, m);
        test::turnTheLoop();
        QStringList offered;
        for (QAbstractButton* b : speechRow.findChildren<QAbstractButton*>()) offered << b->text();
        hearing << Said{"Setup, the speech row's buttons", offered.join(QStringLiteral(" | ")),
                        offered.contains(QStringLiteral("Listen"))};
    }
    nav.setOpenRow(std::nullopt);
    // What is real's speech pill reads as Setup's speech row reads.
    {
        std::unique_ptr<QWidget> truthPage(SetupPageViews::truth(nullptr, m, nullptr));
        test::turnTheLoop();
        QWidget* sttRow = truthPage->findChild<QWidget*>(QStringLiteral("truth-stt"));
        ASSERT_TRUE(sttRow);
        auto* pill = sttRow->findChild<TagPill*>(QStringLiteral("state"));
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->text(), SetupKit::stateWords(m.status(Setup::RowId::speech).state))
            << "What is real and Setup give speech one state";
    }

    // The run after the welcome: the bar, the assistant's tile and the notes.
    app->setupWindow()->window()->close();
    ASSERT_TRUE(waitFor([&] { return app->hasLaunched() && app->panelView() && app->panelView()->bar(); }, 30000));
    ASSERT_TRUE(waitFor([&] { return !app->ctx().hears(); }, 10000)) << "the run knows it cannot hear";
    ControlBar& bar = *app->panelView()->bar();
    RoundButton* mic = bar.button(PanelIcon::Kind::mic);
    ASSERT_TRUE(mic);
    hearing << Said{"The bar's hint", bar.hintText(), !bar.hintText().contains(QStringLiteral("to type"))}
            << Said{"The bar's microphone", mic->accessibleName(), !mic->accessibleName().startsWith(QStringLiteral("No microphone"))};
    Tile* assistant = app->services()->tiles().tile(QStringLiteral("vetra"));
    ASSERT_TRUE(assistant);
    std::unique_ptr<QWidget> assistantBody(assistant->body(app->ctx()));
    QString assistantHint;
    for (QWidget* w : assistantBody->findChildren<QWidget*>(QStringLiteral("vetra-fade:hint"))) assistantHint = w->accessibleName();
    hearing << Said{"The assistant", assistantHint, !assistantHint.contains(QStringLiteral("to type"))};
    auto* box = assistantBody->findChild<QLineEdit*>();
    ASSERT_TRUE(box) << "with no microphone the assistant offers its typed box at once";
    hearing << Said{"The assistant's box", box->placeholderText(), box->placeholderText().startsWith(QStringLiteral("Say"))};
    Tile* notesTile = app->services()->tiles().tile(QStringLiteral("notes"));
    ASSERT_TRUE(notesTile);
    std::unique_ptr<QWidget> notesBody(notesTile->body(app->ctx()));
    test::turnTheLoop();
    auto* keys = notesBody->findChild<NotesKeys*>();
    ASSERT_TRUE(keys) << "a fresh home's notes show their keys";
    QStringList keyLines;
    for (QLabel* label : keys->findChildren<QLabel*>()) keyLines << label->text();
    hearing << Said{"Notes' keys", keyLines.join(QStringLiteral(" | ")), keyLines.join(u' ').contains(QStringLiteral("voice"))};

    for (const Said& s : hearing)
        EXPECT_FALSE(s.there) << s.screen << " offers hearing: " << s.words.toStdString();
    for (const Said& s : reminders)
        EXPECT_FALSE(s.there) << s.screen << " reads a task list: " << s.words.toStdString();
}
