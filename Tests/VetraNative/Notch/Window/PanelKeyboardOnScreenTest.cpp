// The panel's text entries on a private X server, driven through XTest as a person would:
// another window has the keys first; a hover over an entry moves nothing; a click into it
// gives the panel the keyboard, so what is typed lands in the entry and never in the other
// window; Escape gives the keys back to the other window. Each entry stands in its own tile's
// real view, in the notch window, with the app's keyboard keeper and global keys.
#include "InputTrace.h"
#include "OnScreenNotch.h"
#include "OtherTerminal.h"

#include "../../Day/DayRig.h"
#include "../../Home/HomeRig.h"
#include "../../Music/ScriptedMusic.h"
#include "../../Shelf/ShelfRig.h"
#include "Support/EventLoop.h"
#include "Support/FakeVoiceInput.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Voice/VoiceWords.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/TileEscape.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Day/Views/ClocksTile.h"
#include "VetraNative/Day/Views/DayWheelInput.h"
#include "VetraNative/Day/Views/TimePanes.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/GitHub/Views/GitHubTile.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/Notes/Views/NoteDetail.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Day/Views/RemindersTile.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/Voice/Views/VetraTile.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Notes/Views/NoteRowView.h"
#include "VetraNative/Notes/WorkOpen.h"
#include "VetraNative/Home/Views/HomeTile.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Shelf/Views/ShelfTiles.h"
#include "VetraNative/Shelf/Views/SitesTile.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/VoiceController.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QUrl>
#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <X11/keysym.h>

using namespace vetra;
using test::click;
using test::pointTo;
using test::type;
using test::waitFor;

namespace panelKeyboardOnScreen {

void holdFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A listener that counts the recognitions it starts.
using CountingInput = test::FakeVoiceInput;

// Counts the presses an entry (or its viewport) hears.
struct PressCount : QObject {
    int count = 0;
    explicit PressCount(QWidget* input) {
        input->installEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(input)) area->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++count;
        return false;
    }
};

// What a row stands on, kept for the row's length.
struct Services {
    test::TempDir dir;
    VetraStore store{dir.file(QStringLiteral("data"))};
    test::FakeHTTP http;
    std::unique_ptr<test::DayRig> day;
    std::shared_ptr<NotesVault> vault;
    std::unique_ptr<NoteDrafts> drafts;
    std::unique_ptr<NotesController> notes;
    std::unique_ptr<NotesTile> notesTile;
    std::unique_ptr<TimeEngine> engine;
    std::unique_ptr<IslandLiveService> live;
    std::unique_ptr<TodayTile> today;
    AlarmDraft alarm;
    std::unique_ptr<ClocksTile> clocks;
    std::unique_ptr<EdsEventReader> reader;
    std::unique_ptr<RemindersService> reminders;
    std::unique_ptr<RemindersTile> remindersTile;
    std::unique_ptr<WeatherService> weather;
    std::unique_ptr<WeatherTile> weatherTile;
    std::unique_ptr<GitHubService> github;
    std::unique_ptr<GitHubTile> githubTile;
    BarHooks bar;
    std::unique_ptr<VoiceController> voice;
    std::unique_ptr<VetraTile> vetra;
    std::unique_ptr<MusicService> music;
    std::unique_ptr<NowPlayingService> nowPlaying;
    MusicPulse pulse{MusicPulse::Deps{}};
    std::unique_ptr<MusicTile> musicTile;
    test::FakeCalendarStore calendar;
    test::FakeHub hub;
    std::unique_ptr<test::ServiceRig> home;
    std::unique_ptr<HomeCardModel> homeCard;
    std::unique_ptr<HomeTile> homeTile;
};

// The view a row puts in the panel, and the entry in it the user clicks and types into (found
// again on every use: a view may make its entry anew as what it shows settles).
struct Entry {
    QWidget* view = nullptr;
    std::function<QWidget*()> input;
    std::function<QString()> text;
};

// The entry with the prompt that is really on screen: one a view is about to replace may still
// be in it, so where there are two it is the one under its own middle.
QLineEdit* lineWith(QWidget* view, const QString& placeholder) {
    QLineEdit* found = nullptr;
    for (QLineEdit* line : view->findChildren<QLineEdit*>()) {
        if (line->placeholderText() != placeholder) continue;
        if (!found) found = line;
        if (line->isVisible() && QApplication::widgetAt(line->mapToGlobal(line->rect().center())) == line) return line;
    }
    return found;
}

Entry lineEntry(QWidget* view, const QString& placeholder) {
    QPointer<QWidget> in(view);
    const auto line = [in, placeholder] { return in ? lineWith(in, placeholder) : nullptr; };
    return {view, line, [line] { return line() ? line()->text() : QStringLiteral("<gone>"); }};
}

Entry fixedEntry(QWidget* view, QWidget* input, std::function<QString()> text) {
    QPointer<QWidget> held(input);
    return {view, [held] { return held.data(); }, std::move(text)};
}

std::unique_ptr<NotesController> notesOver(Services& s, TileContext& ctx) {
    QDir().mkpath(s.dir.file(QStringLiteral("Vault")));
    s.vault = std::make_shared<NotesVault>([&s] { return s.dir.file(QStringLiteral("Vault")); }, [] { return false; },
                                           [](const QString&) { return true; });
    s.drafts = std::make_unique<NoteDrafts>(s.store, s.vault);
    NotesController::Deps d;
    d.vault = s.vault;
    d.drafts = s.drafts.get();
    d.store = &s.store;
    d.context = &ctx;
    return std::make_unique<NotesController>(std::move(d));
}
// The notch with the app's global keys (so Escape is the desktop-wide key the open panel
// holds, and a tile uses it), its panel open, and a small window of another kind that has
// the keys.
struct KeyboardNotch {
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    HotKeys keys;
    std::unique_ptr<test::OnScreenNotch> n;
    QLineEdit other;
    // The answer of the tile on screen to Escape (the app asks the active tab's tile).
    std::function<bool()> tileEscape;

    KeyboardNotch() {
        n = std::make_unique<test::OnScreenNotch>([this](test::OnScreenNotch&, NotchController::Deps& d) {
            d.keys = &keys;
            // As the app answers Escape: an open popover first, then the tile on screen.
            d.escapeTaken = [this] {
                if (PanelPopovers::shared().dismissAll()) return true;
                return tileEscape && tileEscape();
            };
        });
        // As the app's keeper does: what a shortcut gives the keys to gets them once its key
        // is up.
        n->keyboard.setAfterKeys([this](std::function<void()> work) { keys.whenKeysUp(std::move(work)); });
        n->c->wireContext();
        other.setWindowTitle(QStringLiteral("other"));
        other.setGeometry(60, 500, 260, 36);
    }
    ~KeyboardNotch() { n.reset(); }
    static bool fail(const char* step) {
        ADD_FAILURE() << "the notch and the other window are not ready: " << step;
        return false;
    }

    // `width`: how much of the open panel the view takes (a tile's column unless told).
    bool openWith(QWidget* view, int width = 380) {
        if (!waitFor([&] { return n->managed() && n->panel->windowHandle()->isExposed(); })) return fail("shown");
        n->c->expand();
        if (!waitFor([&] { return n->island->mode() == IslandMode::expanded && !n->island->isMoving(); }))
            return fail("open");
        // Without a view of its own the panel shows what the island holds.
        if (view) {
            const Shape open = n->panel->outline();
            view->setParent(n->island);
            view->setGeometry(int(open.left) + 24, 60, std::min(width, int(open.width()) - 48), int(open.height) - 90);
            view->show();
        }
        test::turnTheLoop();
        other.show();
        if (!waitFor([&] { return x->managedWindowAt(other.mapToGlobal(QPoint(5, 5))).has_value(); }))
            return fail("other shown");
        return giveKeysToOther() || fail("other active");
    }
    // The other window takes the keys the way a person gives them: by clicking into it.
    bool giveKeysToOther() {
        // A click on a window the manager has only just mapped can come before it listens, and
        // the first click outside the open panel is the panel's own (it folds the panel). The
        // keys count as given once a click has landed in the other window, not only once that
        // window is active: the panel's last lease may be handing the keys back there already,
        // and a click still on its way would take them from whatever asks for them next.
        PressCount presses(&other);
        for (int tries = 0; tries < 8; ++tries) {
            click(*x, other.mapToGlobal(other.rect().center()));
            if (waitFor([&] { return presses.count > 0 && other.isActiveWindow() && x->activeWindow() == quint32(other.winId()); },
                        1500))
                return true;
        }
        return false;
    }
    // A click on `at` in the panel, as a person's: from outside it, once the server has the
    // pointer there, sent again when the panel never heard it.
    bool clickAt(const std::function<QPoint()>& at, QWidget* hears) {
        PressCount presses(hears);
        for (int tries = 0; tries < 5 && !presses.count; ++tries) {
            pointTo(*x, other.mapToGlobal(other.rect().center()));
            holdFor(100);
            pointTo(*x, at());
            waitFor([&] { return test::pointerIn(*x, n->window()); }, 5000);
            click(*x, at());
            waitFor([&] { return presses.count > 0; }, 3000);
        }
        return presses.count > 0;
    }
    bool clickInto(QWidget* input) {
        return clickAt([input] { return input->mapToGlobal(input->rect().center()); }, input);
    }
    bool panelHasKeys() const { return n->panel->isActiveWindow() && x->activeWindow() == n->window(); }
    bool otherHasKeys() const { return other.isActiveWindow() && x->activeWindow() == quint32(other.winId()); }
};
// The panel as the app builds it: the built-in tiles the row's services make, registered
// through the app's own catalogue, and the panel's view (its control bar, tab strip and rail of
// cards) in the notch's island, sized for the screen as the app sizes it. The user reaches a
// tile by clicking its chip.
struct RealPanel {
    KeyboardNotch& k;
    TileRegistry registry;
    RailHooks hooks;
    PanelModel model;
    QPointer<PanelView> view;

    // `shown` false: nothing goes into the island (a row that puts its own view there).
    RealPanel(KeyboardNotch& notch, BarHooks& bar, const TileMakers& makers, bool shown = true)
        : k(notch), registry(notch.n->ctx, TileLayout{}), model(notch.n->ctx, registry, hooks) {
        if (!shown) return;
        TileCatalog::registerAll(registry, k.n->ctx, makers);
        writePanelGeometry(model, NotchScreen::metrics(*k.n->screen));
        view = new PanelView(model, nullptr, k.n->ctx, registry, bar);
        k.n->island->setContent(view);
        // As the app answers Escape: by the panel's one rule, over this panel's tiles.
        k.tileEscape = [this] { return TileEscape::answer(&registry, k.n->ctx); };
    }
    ~RealPanel() {
        if (!view) return;
        k.tileEscape = {};
        k.n->island->setContent(nullptr);
        delete view.data();
    }
    WorkspaceScreen* workspace() const { return view ? view->findChild<WorkspaceScreen*>() : nullptr; }
    TabChip* chip(const QString& id) const {
        if (WorkspaceScreen* w = workspace())
            for (TabChip* c : w->strip()->chips())
                if (c->id() == id) return c;
        return nullptr;
    }
    // A click on the tab's chip, as the user gives it; true once the tab is the active one.
    // A tab that is active already is left for another first, so the click is what brings it.
    bool choose(const QString& id) {
        WorkspaceScreen* w = workspace();
        if (w && k.n->ctx.activeTab() == id)
            for (TabChip* other : w->strip()->chips())
                if (other->id() != id) {
                    if (!choose(other->id())) return false;
                    break;
                }
        TabChip* c = nullptr;
        if (!waitFor([&] { return (c = chip(id)) && c->isVisible(); })) return false;
        holdFor(300); // the strip settles after the panel opens
        if (!k.clickAt([c] { return c->mapToGlobal(c->rect().center()); }, c)) return false;
        return waitFor([&] { return k.n->ctx.activeTab() == id; });
    }
    // A card without a chip: the wheel over the rail, notch by notch, until `there`.
    bool wheelUntil(const std::function<bool()>& there) {
        WorkspaceScreen* w = workspace();
        if (!w) return false;
        QWidget* rail = w->rail()->viewport();
        const QPoint over = rail->mapToGlobal(QPoint(rail->width() / 2, 12));
        for (int notch = 0; notch < 400 && !there(); ++notch) {
            pointTo(*k.x, over);
            xcb_test_fake_input(k.x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(k.x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            k.x->flush();
            holdFor(25);
        }
        return there();
    }
    // The user's way to the row's tile: its chip, or the wheel when it has none.
    bool reach(const QString& tab, const std::function<bool()>& there) {
        if (tab.isEmpty()) return wheelUntil(there);
        return choose(tab);
    }
};

// The first widget of that kind in the panel that is on screen.
template <typename T>
T* shownIn(QWidget* panel) {
    for (T* w : panel->findChildren<T*>())
        if (w->isVisible() && !w->visibleRegion().isEmpty()) return w;
    return nullptr;
}

// A widget that is on screen and uncovered: the topmost widget under its middle is it or in it.
bool onTop(QWidget* w) {
    if (!w || !w->isVisible()) return false;
    QWidget* under = QApplication::widgetAt(w->mapToGlobal(w->rect().center()));
    return under && (under == w || w->isAncestorOf(under));
}

// A click on the button (any QAbstractButton: kit buttons and icon buttons) with that text or
// accessible name that is on screen, once it is.
bool clickButton(KeyboardNotch& k, QWidget* panel, const QString& title) {
    QAbstractButton* found = nullptr;
    if (!waitFor([&] {
            found = nullptr;
            for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
                if ((b->text() == title || b->accessibleName() == title) && onTop(b)) found = b;
            return found != nullptr;
        })) {
        QStringList seen;
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
            if (b->isVisible()) seen << (b->text().isEmpty() ? b->accessibleName() : b->text()) + (onTop(b) ? "" : "(covered)");
        ADD_FAILURE() << "no button " << title.toStdString() << " on screen; shown: " << seen.join(", ").toStdString();
        return false;
    }
    holdFor(300); // a view sliding in ends its glide
    QPointer<QAbstractButton> b(found);
    return b && k.clickAt([b] { return b ? b->mapToGlobal(b->rect().center()) : QPoint(); }, b);
}

// The entry once it is on screen and uncovered (the rail's glide has brought it in).
bool uncovered(const Entry& entry) {
    return waitFor([&] {
        QWidget* input = entry.input();
        if (!input || !input->isVisible()) return false;
        QWidget* under = QApplication::widgetAt(input->mapToGlobal(input->rect().center()));
        return under && (under == input || input->isAncestorOf(under));
    });
}

// Lower-case letters and spaces, key by key.
void typeText(X11Connection& x, const QString& text) {
    for (const QChar c : text) {
        type(x, c == u' ' ? quint32(XK_space) : quint32(c.toLatin1()));
        holdFor(10);
    }
}

// A key with modifiers held, as a person presses a chord.
void chord(X11Connection& x, const QList<quint32>& mods, quint32 key, int holdMs = 0) {
    for (const quint32 m : mods) xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, x.keycode(m), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, x.keycode(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
    if (holdMs) holdFor(holdMs);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, x.keycode(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m)
        xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, x.keycode(*m), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<unreadable>");
}



// A tile the row's services keep, handed to the panel's registry without giving it away.
std::shared_ptr<Tile> held(Tile* tile) { return std::shared_ptr<Tile>(std::shared_ptr<Tile>(), tile); }

struct Row {
    const char* name;
    // Keysyms typed once the entry has the keys, and the text they make.
    QList<quint32> keys;
    QString typed;
    // The tab whose chip the user clicks; none for a card without a chip, which the wheel over
    // the rail brings in.
    QString tab;
    // Makes the row's tiles over its services, as the app's makers make them over the run's.
    std::function<void(Services&, TileContext&, TileMakers&)> make;
    // The entry in the panel, once the tile shows.
    std::function<Entry(Services&, QWidget* panel)> entry;
    // What the user clicks in the tile on the way to the entry (a button that opens a form, a
    // note and its Edit); nothing when the entry is in the tile as it opens.
    std::function<bool(Services&, KeyboardNotch&, RealPanel&)> reach;
    // The entry holds text of its own that the typed keys replace: it is selected whole first.
    bool selectAll = false;
    // How many Escapes the tile takes before one gives the keys back: a field with text empties,
    // a form or sheet closes, an edit warns, each keeping the keys.
    int tileEscapes = 0;
    // A view put straight into the panel instead, for an entry the clicks cannot reach yet.
    std::function<Entry(Services&, TileContext&)> dropIn;
};

void makeReminders(Services& s) {
    if (s.reminders) return;
    const double now = LocalCal::current().make(2025, 5, 10, 9, 0, 0);
    s.reader = std::make_unique<EdsEventReader>(s.calendar, [now] { return now; });
    s.reminders = std::make_unique<RemindersService>(*s.reader, [now] { return now; }, [] { return true; });
    s.reminders->start();
}

void makeNotes(Services& s, TileContext& ctx, TileMakers& m) {
    s.notes = notesOver(s, ctx);
    s.notes->start();
    s.notesTile = std::make_unique<NotesTile>(*s.notes);
    m.notes = [&s] { return held(s.notesTile.get()); };
}

// The GitHub tile over the rig's store and its stand-in for the web.
void makeGitHub(Services& s, TileMakers& m) {
    GitHubService::Deps d;
    d.store = &s.store;
    d.http = &s.http;
    d.webHost = QStringLiteral("https://h");
    d.fallbackHost = QStringLiteral("https://j");
    s.github = std::make_unique<GitHubService>(std::move(d));
    s.githubTile = std::make_unique<GitHubTile>(*s.github);
    m.gitHub = [&s] { return held(s.githubTile.get()); };
}

// The Today tile over the day's rig; its to-dos are saved through a reminders service over the
// rig's calendar store, as the app's Today saves through the run's.
void makeToday(Services& s, TileMakers& m) {
    s.day = std::make_unique<test::DayRig>();
    s.day->refresh();
    makeReminders(s);
    QPointer<RemindersService> reminders(s.reminders.get());
    s.today = std::make_unique<TodayTile>(TodayState::Deps{
        s.day->service.get(),
        [reminders](ReminderDraft draft) { return RemindersService::addThrough(reminders, std::move(draft)); },
        [&s] { return s.day->clock; }});
    m.today = [&s] { return held(s.today.get()); };
}

void makeTime(Services& s, TileMakers& m) {
    TimeEngine::Deps td;
    td.file = s.dir.file(QStringLiteral("time.json"));
    td.writeGapMs = 0;
    s.engine = std::make_unique<TimeEngine>(std::move(td));
    s.live = std::make_unique<IslandLiveService>(IslandLiveService::Sources{});
    m.time = [&s] { return TimeTile::make(*s.live, *s.engine); };
}

// The Home tile on its Alexa view (the user's last choice) over a hub with two Echos and no
// routine buttons of its own.
void makeHome(Services& s, TileContext& ctx, TileMakers& m) {
    test::alexaHomeOf(s.hub);
    s.hub.states.erase(std::remove_if(s.hub.states.begin(), s.hub.states.end(),
                                      [](const JSONValue& v) {
                                          return v[QStringLiteral("entity_id")].value_or(JSONValue()).looseString() ==
                                                 QLatin1String("button.kitchen_good_morning");
                                      }),
                       s.hub.states.end());
    s.home = std::make_unique<test::ServiceRig>();
    s.home->over(s.hub);
    s.homeCard = std::make_unique<HomeCardModel>(*s.home->service, s.home->store, HomeCardModel::View::alexa);
    s.homeTile = std::make_unique<HomeTile>(*s.homeCard, ctx);
    m.home = [&s] { return held(s.homeTile.get()); };
}

// Music over a scripted page, nothing playing, its tile built.
void makeMusicTile(Services& s) {
    MusicService::Deps md;
    md.store = &s.store;
    md.http = &s.http;
    md.page = std::make_unique<test::ScriptedPage>();
    md.panelOpen = [] { return true; };
    s.music = std::make_unique<MusicService>(std::move(md));
    s.musicTile = std::make_unique<MusicTile>(s.music.get(), nullptr, s.pulse);
}

void makeMusic(Services& s, TileMakers& m) {
    makeMusicTile(s);
    m.music = [&s] { return held(s.musicTile.get()); };
}

// Weather over the fake web service, its tile built.
void makeWeather(Services& s, TileMakers& m) {
    WeatherService::Deps d;
    d.store = &s.store;
    d.http = &s.http;
    d.zone = [] { return QByteArray("Etc/UTC"); };
    d.forecastHost = QStringLiteral("https://f");
    d.geocodeHost = QStringLiteral("https://g");
    s.weather = std::make_unique<WeatherService>(std::move(d));
    s.weatherTile = std::make_unique<WeatherTile>(*s.weather);
    m.weather = [&s] { return held(s.weatherTile.get()); };
}

const QList<Row>& rows() {
    static const QList<Row> all = {
        {"notes capture", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("notes"),
         [](Services& s, TileContext& ctx, TileMakers& m) { makeNotes(s, ctx, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("New note, press Enter")); }, {}, false, 1},
        {"note editor", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("notes"),
         [](Services& s, TileContext& ctx, TileMakers& m) { makeNotes(s, ctx, m); },
         [](Services& s, QWidget* panel) {
             QPointer<QWidget> in(panel);
             NotesController* notes = s.notes.get();
             return Entry{panel,
                          [in]() -> QWidget* {
                              NotesBody* body = in ? shownIn<NotesBody>(in) : nullptr;
                              return body && body->detail() ? body->detail()->editor() : nullptr;
                          },
                          [notes] { return notes->editorText(); }};
         },
         // The welcome note's row opens it; its Edit starts the editor.
         [](Services& s, KeyboardNotch& k, RealPanel& p) {
             NoteRowView* row = nullptr;
             if (!waitFor([&] {
                     NotesBody* body = shownIn<NotesBody>(p.view);
                     row = nullptr;
                     if (body)
                         for (NoteRowView* r : body->rows())
                             if (r->row().key == QLatin1String("d:welcome-1") && onTop(r)) row = r;
                     return row != nullptr;
                 }))
                 return false;
             holdFor(300);
             if (!k.clickAt([row] { return row->mapToGlobal(row->rect().center()); }, row)) return false;
             if (!waitFor([&] { return s.notes->open().has_value(); })) return false;
             return clickButton(k, p.view, QStringLiteral("Edit")) && waitFor([&] { return s.notes->editing(); });
         },
         // A warning, the editor left (its keys stay with the tile), the note closed.
         true, 3},
        {"today's to-do", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("today"),
         [](Services& s, TileContext&, TileMakers& m) { makeToday(s, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Add a reminder")); }, {}, false, 1},
        {"today's event form", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("today"),
         [](Services& s, TileContext&, TileMakers& m) { makeToday(s, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Event title")); },
[](Services&, KeyboardNotch& k, RealPanel& p) { return clickButton(k, p.view, QStringLiteral("New event")); },
         // The form closes and the keys stay with the tile's field.
         false, 1},
        {"alarm editor's hour", {XK_9}, QStringLiteral("9"), QStringLiteral("time"),
         [](Services& s, TileContext&, TileMakers& m) { makeTime(s, m); },
         [](Services&, QWidget* panel) {
             QPointer<QWidget> in(panel);
             const auto hour = [in]() -> DayWheelInput* {
                 if (!in) return nullptr;
                 for (DayWheelInput* wheel : in->findChildren<DayWheelInput*>())
                     if (wheel->accessibleName() == QStringLiteral("Hour") && onTop(wheel)) return wheel;
                 return nullptr;
             };
             return Entry{panel, hour, [hour] { return hour() ? hour()->typed() : QStringLiteral("<gone>"); }};
         },
         // The tile's Alarms pill (a click the pill never heard is given again), then its New
         // alarm.
         [](Services& s, KeyboardNotch& k, RealPanel& p) {
             for (int tries = 0; tries < 3 && s.engine->state().mode != TimeState::Mode::alarm; ++tries) {
                 SegmentedPills* modes = nullptr;
                 if (!waitFor([&] {
                         for (SegmentedPills* pills : p.view->findChildren<SegmentedPills*>())
                             // The mode picker, not a pane's own pills: its choice is the mode.
                             if (onTop(pills) && pills->selection() == QStringLiteral("focus")) modes = pills;
                         return modes != nullptr;
                     }))
                     break;
                 holdFor(300);
                 QPointer<SegmentedPills> in(modes);
                 k.clickAt([in] { return in ? in->mapToGlobal(in->pillRects().last().center().toPoint()) : QPoint(); }, modes);
                 waitFor([&] { return s.engine->state().mode == TimeState::Mode::alarm; }, 2000);
             }
             if (s.engine->state().mode != TimeState::Mode::alarm) {
                 ADD_FAILURE() << "the Alarms pill did not take the click";
                 return false;
             }
             return clickButton(k, p.view, QStringLiteral("New alarm"));
         }},
        {"clocks' city search", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("clocks"),
         [](Services& s, TileContext&, TileMakers& m) {
             s.clocks = std::make_unique<ClocksTile>(s.store);
             m.clocks = [&s] { return held(s.clocks.get()); };
         },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Add a city")); }, {}, false, 1},
        {"reminders' quick add", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("reminders"),
         [](Services& s, TileContext&, TileMakers& m) {
             makeReminders(s);
             s.remindersTile = std::make_unique<RemindersTile>(*s.reminders);
             m.reminders = [&s] { return held(s.remindersTile.get()); };
         },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Add a reminder")); }, {}, false, 1},
        {"weather's place search", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("weather"),
         [](Services& s, TileContext&, TileMakers& m) {
             // Whatever is looked up is found as one place.
             s.http.onJSON(QStringLiteral("https://g/"), 200,
                           *JSONValue::parse(QStringLiteral(
                               R"({"results":[{"name":"Hilo","latitude":19.7,"longitude":-155.1,"country":"X"}]})")));
             makeWeather(s, m);
         },
         [](Services&, QWidget* panel) {
             QPointer<QWidget> in(panel);
             const auto line = [in]() -> QLineEdit* {
                 WeatherWhere* where = in ? shownIn<WeatherWhere>(in) : nullptr;
                 return where ? where->field()->input() : nullptr;
             };
             return Entry{panel, line, [line] { return line() ? line()->text() : QStringLiteral("<gone>"); }};
         },
         // The welcome's Type a city opens the search.
[](Services&, KeyboardNotch& k, RealPanel& p) { return clickButton(k, p.view, QStringLiteral("Type a city")); },
         false, 1},
        {"github's user name", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("github"),
         [](Services& s, TileContext&, TileMakers& m) { makeGitHub(s, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Your GitHub username")); }, {}, false, 1},
        {"assistant's box", {XK_h, XK_i}, QStringLiteral("hi"), QString(),
         [](Services& s, TileContext& ctx, TileMakers& m) {
             VoiceController::Deps d;
             d.ctx = &ctx;
             d.bar = &s.bar;
             d.store = &s.store;
             s.voice = std::make_unique<VoiceController>(std::move(d));
             // No listener: there is no microphone, so the box is offered beside the glance.
             s.voice->checkMicrophone();
             s.vetra = std::make_unique<VetraTile>(*s.voice, s.bar, VetraTile::Sources{});
             m.vetra = [&s] { return held(s.vetra.get()); };
             // A card before it, so the wheel has a way to go.
             s.clocks = std::make_unique<ClocksTile>(s.store);
             m.clocks = [&s] { return held(s.clocks.get()); };
         },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Type it")); }, {}, false, 1},
        {"home's say something", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("home"),
         [](Services& s, TileContext& ctx, TileMakers& m) { makeHome(s, ctx, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Say something")); }, {}, false, 1},
        // The chosen Echo (the first, Den) runs routines through Alexa Media Player, so the
        // Alexa view offers a routine by its name above the composer.
        {"home's routine by name", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("home"),
         [](Services& s, TileContext& ctx, TileMakers& m) { makeHome(s, ctx, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Run a routine by its name")); }, {}, false, 1},
        {"music's search", {XK_h, XK_i}, QStringLiteral("hi"), QStringLiteral("music"),
         [](Services& s, TileContext&, TileMakers& m) { makeMusic(s, m); },
         [](Services&, QWidget* panel) { return lineEntry(panel, QStringLiteral("Search a song")); },
         // Its "Search a song" button opens the sheet; it sits at the body's bottom left while
         // nothing plays.
         [](Services& s, KeyboardNotch& k, RealPanel& p) {
             MusicBody* body = nullptr;
             if (!waitFor([&] { return onTop(body = shownIn<MusicBody>(p.view)); })) return false;
             holdFor(300);
             QPointer<MusicBody> in(body);
             return k.clickAt([in] { return in->mapToGlobal(QPoint(40, in->height() - 15)); }, body) &&
                    waitFor([&] { return s.musicTile->sheet(); });
         },
         // The search ends, then the sheet closes (the keys stay with the tile).
         false, 2},
    };
    return all;
}

// The row's panel, open on the row's tile with its entry on screen and the keys back with the
// other window; null (with the failure added) when a step does not come.
std::unique_ptr<RealPanel> openAt(const Row& row, Services& s, KeyboardNotch& k, Entry& entry) {
    if (row.dropIn) {
        entry = row.dropIn(s, k.n->ctx);
        if (!k.openWith(entry.view)) return nullptr;
        holdFor(500);
        k.n->keyboard.endLeases();
        if (!k.giveKeysToOther()) return nullptr;
        return std::make_unique<RealPanel>(k, s.bar, TileMakers{}, false);
    }
    TileMakers makers;
    row.make(s, k.n->ctx, makers);
    // A second tab beside the row's, which needs no service, so a chip has a tab to leave.
    makers.play = [&k] { return PlayTile::make(k.n->ctx); };
    auto p = std::make_unique<RealPanel>(k, s.bar, makers);
    if (!k.openWith(nullptr)) return nullptr;
    entry = row.entry(s, p->view);
    const auto shown = [&entry] { return onTop(entry.input()); };
    if (!p->reach(row.tab, row.reach ? std::function<bool()>([] { return true; }) : std::function<bool()>(shown))) {
        ADD_FAILURE() << "the tile's chip did not bring it in";
        return nullptr;
    }
    if (row.reach && !row.reach(s, k, *p)) {
        ADD_FAILURE() << "the clicks on the way to the entry did not reach it";
        return nullptr;
    }
    if (!waitFor(shown)) {
        ADD_FAILURE() << "the entry never showed uncovered";
        return nullptr;
    }
    holdFor(300);
    // Reaching it may have given the panel the keys; the user gives them to the other window.
    k.n->keyboard.endLeases();
    if (!k.giveKeysToOther()) {
        ADD_FAILURE() << "the other window did not take the keys";
        return nullptr;
    }
    return p;
}

} // namespace panelKeyboardOnScreen

using namespace panelKeyboardOnScreen;
TEST(PanelKeyboardOnScreen, EveryEntryTakesTheKeysOnAClickAndEscapeGivesThemBack) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    for (const Row& row : rows()) [&row] {
        SCOPED_TRACE(row.name);
        test::InputTrace trace;
        Services services;
        KeyboardNotch k;
        auto& x = *k.x;
        // The panel opens, the tile's chip is clicked and the entry is reached as the user
        // reaches it; the keys then go back to the other window before the row begins.
        Entry entry;
        const auto panel = openAt(row, services, k, entry);
        ASSERT_TRUE(panel);
        QPointer<QWidget> input = entry.input();
        ASSERT_TRUE(input && input->isVisible());

        // A hover over the entry leaves the keys where they are.
        pointTo(x, input->mapToGlobal(input->rect().center()));
        holdFor(400);
        EXPECT_TRUE(k.other.isActiveWindow()) << "a hover moved the keys";
        EXPECT_FALSE(k.n->keyboard.keyboardHeld());
        type(x, XK_o);
        EXPECT_TRUE(waitFor([&] { return k.other.text() == QStringLiteral("o"); }));

        // A click into the entry gives the panel the keys; what is typed lands there. A click
        // the entry never heard (the server busy with a view still settling) is sent again;
        // one it heard must have given it the keys.
        // The entry as it is once its view has settled: on screen, under its own middle.
        ASSERT_TRUE(waitFor([&] {
            input = entry.input();
            if (!input || !input->isVisible()) return false;
            const QPoint middle = input->mapToGlobal(input->rect().center());
            QWidget* under = QApplication::widgetAt(middle);
            // Inside the window's X shape too, or the click falls through to the desktop.
            return under && (under == input || input->isAncestorOf(under)) &&
                   k.n->panel->mask().contains(k.n->panel->mapFromGlobal(middle));
        })) << "the entry never showed uncovered: at " << input->mapToGlobal(input->rect().center()).y()
            << " below the top, the window's shape reaches " << k.n->panel->mask().boundingRect().bottom();
        PressCount presses(input);
        bool serverSawThePanel = false;
        for (int tries = 0; tries < 5 && !presses.count && input; ++tries) {
            // From outside the panel, so no tip the hover raised is in the way; the press waits
            // until the server has the pointer in the panel's window, where it will deliver it.
            pointTo(x, k.other.mapToGlobal(k.other.rect().center()));
            holdFor(100);
            const QPoint middle = input->mapToGlobal(input->rect().center());
            pointTo(x, middle);
            serverSawThePanel = waitFor([&] { return test::pointerIn(x, k.n->window()); }, 5000);
            click(x, middle);
            waitFor([&] { return presses.count > 0; }, 3000);
        }
        ASSERT_GT(presses.count, 0) << "no click reached the entry; the server "
                                    << (serverSawThePanel ? "had" : "never had") << " the pointer in the panel "
                                    << std::hex << k.n->window() << std::dec << "; "
                                    << test::InputTrace::pointerHeld(x) << "; " << test::InputTrace::placeOf(x, k.n->panel) << "; aimed at "
                                    << (input ? input->mapToGlobal(input->rect().center()).x() : -1) << ","
                                    << (input ? input->mapToGlobal(input->rect().center()).y() : -1) << "; "
                                    << test::InputTrace::chainOf(input) << trace.story();
        ASSERT_TRUE(waitFor([&] { return input && k.n->panel->isActiveWindow() && input->hasFocus(); }))
            << "the click did not give the entry the keys: panel active " << k.n->panel->isActiveWindow()
            << ", held " << k.n->keyboard.keyboardHeld();
        EXPECT_TRUE(k.n->keyboard.keyboardHeld());
        if (row.selectAll) chord(x, {XK_Control_L}, XK_a);
        for (const quint32 key : row.keys) type(x, key);
        EXPECT_TRUE(waitFor([&] { return entry.text() == row.typed; }))
            << "the entry reads " << entry.text().toStdString();
        EXPECT_EQ(k.other.text(), QStringLiteral("o")) << "a key reached the other window";

        // Escape goes to the tile first (a field cleared, a form or sheet closed, an edit
        // warned about), as many times as the row's tile takes it; the next gives the keys back
        // to the window that had them.
        for (int i = 0; i < row.tileEscapes; ++i) {
            type(x, XK_Escape);
            holdFor(300);
            EXPECT_TRUE(k.panelHasKeys()) << "Escape " << i + 1 << " gave the keys away before the tile took it";
        }
        type(x, XK_Escape);
        EXPECT_TRUE(waitFor([&] { return k.other.isActiveWindow(); })) << "Escape left the keys in the panel";
        EXPECT_FALSE(k.n->keyboard.keyboardHeld());
        type(x, XK_k);
        EXPECT_TRUE(waitFor([&] { return k.other.text() == QStringLiteral("ok"); }));
        EXPECT_FALSE(entry.text().contains(u'k')) << "a key after Escape reached the entry: " << entry.text().toStdString();
    }();
}

// The talk key held down, with the server repeating its press, starts one recognition; the
// assistant's box takes the keys when there is no microphone to listen with.
TEST(PanelKeyboardOnScreen, AHeldTalkKeyListensOnceAndWithoutAMicrophoneOpensTheBox) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services services;
    KeyboardNotch k;
    auto& x = *k.x;
    auto input = std::make_shared<CountingInput>();
    VoiceController::Deps d;
    d.ctx = &k.n->ctx;
    d.bar = &services.bar;
    d.store = &services.store;
    d.listener = input;
    VoiceController voice(std::move(d));
    ASSERT_TRUE(k.keys.registerHotKey(QStringLiteral("Control+Alt+M"), [&voice] { voice.pressTalkKey(); }));
    const xcb_keycode_t control = x.keycode(XK_Control_L), alt = x.keycode(XK_Alt_L), m = x.keycode(XK_m);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (int i = 0; i < 5; ++i) xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
    holdFor(900); // the server's own repeat starts meanwhile
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
    holdFor(300);
    EXPECT_EQ(input->starts, 1);
    EXPECT_TRUE(voice.listening()) << "a repeat ended the hold";

    // No microphone: the box shows, says so and has the keys.
    VoiceController::Deps none;
    none.ctx = &k.n->ctx;
    none.bar = &services.bar;
    none.store = &services.store;
    VoiceController deaf(std::move(none));
    deaf.checkMicrophone();
    VetraTile tile(deaf, services.bar, VetraTile::Sources{});
    QWidget* body = tile.body(k.n->ctx);
    ASSERT_TRUE(k.openWith(body));
    QLineEdit* box = lineWith(body, QStringLiteral("Type it"));
    ASSERT_TRUE(box && box->isVisible()) << "the box shows before any listening";
    deaf.pressTalkKey();
    EXPECT_TRUE(deaf.boxShown());
    EXPECT_EQ(deaf.notice(), VoiceWords::typeInstead);
    box = lineWith(body, QStringLiteral("Type it"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(waitFor([&] { return k.n->panel->isActiveWindow() && box->hasFocus(); }));
    type(x, XK_h);
    EXPECT_TRUE(waitFor([&] { return deaf.heard() == QStringLiteral("h"); }));
    EXPECT_EQ(k.other.text(), QString());
}

// A talk shortcut (Control+Shift+D here) pressed through the X server with no
// microphone: the box takes the keys once the shortcut's key is up, tapped or held, with the
// panel closed or open, and what is typed next lands in the box, never in the other window.
TEST(PanelKeyboardOnScreen, TheTalkShortcutWithoutAMicrophoneGivesTheBoxWhatIsTypedNext) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    struct Case {
        const char* name;
        int holdMs;     // how long the shortcut's key stays down
        bool panelOpen; // the panel is open when it is pressed
    };
    for (const Case& c : {Case{"tapped, panel closed", 0, false}, Case{"held, panel closed", 900, false},
                          Case{"tapped, panel open", 0, true}}) {
        SCOPED_TRACE(c.name);
        Services services;
        KeyboardNotch k;
        auto& x = *k.x;
        VoiceController::Deps none;
        none.ctx = &k.n->ctx;
        none.bar = &services.bar;
        none.store = &services.store;
        VoiceController deaf(std::move(none));
        VetraTile tile(deaf, services.bar, VetraTile::Sources{});
        QWidget* body = tile.body(k.n->ctx);
        ASSERT_TRUE(k.openWith(body));
        k.n->keyboard.endLeases();
        if (!c.panelOpen) {
            k.n->c->collapse();
            ASSERT_TRUE(waitFor([&] { return k.n->island->mode() == IslandMode::collapsed && !k.n->island->isMoving(); }));
        }
        ASSERT_TRUE(k.giveKeysToOther());
        // What the app's shortcut does.
        ASSERT_TRUE(k.keys.registerHotKey(QStringLiteral("Control+Shift+D"), [&] {
            if (!deaf.listening()) k.n->c->expand();
            deaf.pressTalkKey();
        }));
        chord(x, {XK_Control_L, XK_Shift_L}, XK_d, c.holdMs);
        ASSERT_TRUE(waitFor([&] { return deaf.boxShown(); }));
        EXPECT_EQ(deaf.notice(), VoiceWords::typeInstead);
        EXPECT_TRUE(waitFor([&] { return k.panelHasKeys(); })) << "the panel never got the keys";
        typeText(x, QStringLiteral("what time is it"));
        EXPECT_TRUE(waitFor([&] { return deaf.heard() == QStringLiteral("what time is it"); }))
            << "the box reads " << deaf.heard().toStdString();
        EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";
        k.keys.unregisterHotKey(QStringLiteral("Control+Shift+D"));
    }
}

// Notes by its keys alone once a click has put the caret in its field: Down marks a row and
// the keys stay in the panel; Down and Return open a vault note; P pins it; E edits it with
// the caret at the end; the first Escape only warns and keeps the keys, so Ctrl+S saves what
// was typed after the text; Escape closes the note back onto its marked row; "/" starts a
// search in the field. Each step is looked at in the store or on disk.
TEST(PanelKeyboardOnScreen, NotesListAndEditorKeysReachTheTileAndSaveToDisk) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    QDir().mkpath(s.dir.file(QStringLiteral("Vault/Vetra/Notes")));
    const QString path = s.dir.file(QStringLiteral("Vault/Vetra/Notes/hello keys.md"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# hello keys\n\nfirst line\n");
    }
    s.notes = notesOver(s, k.n->ctx);
    s.notes->start();
    NotesTile tile(*s.notes);
    k.tileEscape = [&] { return tile.escape(k.n->ctx); };
    auto* body = static_cast<NotesBody*>(tile.body(k.n->ctx));
    ASSERT_TRUE(waitFor([&] {
        for (const NoteRow& r : s.notes->visibleRows())
            if (r.kind == NoteRow::Kind::vault) return true;
        return false;
    })) << "the vault note is listed";
    ASSERT_TRUE(k.openWith(body));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    ASSERT_TRUE(body->field());
    ASSERT_TRUE(k.clickInto(body->field()->input()));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && body->field()->input()->hasFocus(); }));

    // Down marks the first row; the keys stay with the panel.
    type(x, XK_Down);
    ASSERT_TRUE(waitFor([&] { return s.notes->focusedKey().has_value(); }));
    holdFor(300);
    EXPECT_TRUE(k.panelHasKeys()) << "Down gave the keys away";
    // Down again until the vault note carries the mark.
    for (int i = 0; i < 4 && !s.notes->focusedKey()->startsWith(QLatin1String("v:")); ++i) {
        const QString was = *s.notes->focusedKey();
        type(x, XK_Down);
        waitFor([&] { return s.notes->focusedKey() != was; }, 2000);
    }
    ASSERT_TRUE(s.notes->focusedKey()->startsWith(QLatin1String("v:")));
    const QString key = *s.notes->focusedKey();
    type(x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return s.notes->open() && s.notes->open()->key == key && s.notes->open()->readable; }))
        << "Return did not open the marked note";
    type(x, XK_p);
    EXPECT_TRUE(waitFor([&] { return s.notes->pins().contains(key); })) << "P did not pin the note";
    EXPECT_TRUE(s.store[QStringLiteral("notePins")].has_value());
    type(x, XK_e);
    ASSERT_TRUE(waitFor([&] { return s.notes->editing() && body->detail() && body->detail()->editor() &&
                                      body->detail()->editor()->hasFocus(); }))
        << "E did not start the editor";
    typeText(x, QStringLiteral("second"));
    ASSERT_TRUE(waitFor([&] { return s.notes->editorText().endsWith(QLatin1String("second")); }))
        << "the editor reads " << s.notes->editorText().toStdString();
    EXPECT_TRUE(s.notes->editorText().startsWith(QLatin1String("# hello keys"))) << "the caret started before the text";

    // The first Escape warns and keeps the keys; Ctrl+S then saves.
    type(x, XK_Escape);
    ASSERT_TRUE(waitFor([&] { return s.notes->message() && s.notes->message()->text == NotesController::unsavedWarning; }));
    holdFor(300);
    EXPECT_TRUE(k.panelHasKeys()) << "the first Escape gave the keys away";
    chord(x, {XK_Control_L}, XK_s);
    EXPECT_TRUE(waitFor([&] { return fileText(path) == QStringLiteral("# hello keys\n\nfirst line\nsecond"); }))
        << "the file reads " << fileText(path).toStdString();
    EXPECT_TRUE(waitFor([&] { return !s.notes->editing(); }));
    EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";

    // Escape closes the note; the mark is back on its row and the keys stay.
    type(x, XK_Escape);
    ASSERT_TRUE(waitFor([&] { return !s.notes->open(); }));
    EXPECT_EQ(s.notes->focusedKey(), std::optional<QString>(key));
    holdFor(300);
    EXPECT_TRUE(k.panelHasKeys()) << "closing the note gave the keys away";
    type(x, XK_slash);
    EXPECT_TRUE(waitFor([&] { return s.notes->searching() && body->field()->input()->hasFocus(); }))
        << "searching " << s.notes->searching() << ", the field reads " << s.notes->field().toStdString()
        << ", the keys with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
        << ", the panel has the keys " << k.panelHasKeys();
    typeText(x, QStringLiteral("hel"));
    EXPECT_TRUE(waitFor([&] { return s.notes->field() == QStringLiteral("hel"); }));
    EXPECT_EQ(k.other.text(), QString());
}

// A tab switch while typing, by a click on the other tab's chip: the field left behind is off
// screen, so the keys go back to the other window and nothing more lands in the field.
TEST(PanelKeyboardOnScreen, ATabSwitchMidTypingGivesTheKeysBack) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    const double now = LocalCal::current().make(2025, 5, 10, 9, 0, 0);
    s.reader = std::make_unique<EdsEventReader>(s.calendar, [now] { return now; });
    s.reminders = std::make_unique<RemindersService>(*s.reader, [now] { return now; }, [] { return true; });
    s.reminders->start();
    s.remindersTile = std::make_unique<RemindersTile>(*s.reminders);
    GitHubService::Deps gd;
    gd.store = &s.store;
    gd.http = &s.http;
    gd.webHost = QStringLiteral("https://h");
    gd.fallbackHost = QStringLiteral("https://j");
    s.github = std::make_unique<GitHubService>(std::move(gd));
    s.githubTile = std::make_unique<GitHubTile>(*s.github);
    TileMakers makers;
    makers.reminders = [&s] { return held(s.remindersTile.get()); };
    makers.gitHub = [&s] { return held(s.githubTile.get()); };
    RealPanel panel(k, s.bar, makers);
    ASSERT_TRUE(k.openWith(nullptr));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    ASSERT_TRUE(panel.choose(QStringLiteral("reminders"))) << "the Reminders chip";
    const Entry entry = lineEntry(panel.view, QStringLiteral("Add a reminder"));
    ASSERT_TRUE(uncovered(entry)) << "the rail brought the reminders' field in";
    ASSERT_TRUE(k.clickInto(entry.input()));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && entry.input()->hasFocus(); }));
    typeText(x, QStringLiteral("abc"));
    ASSERT_TRUE(waitFor([&] { return entry.text() == QStringLiteral("abc"); }));
    ASSERT_TRUE(panel.choose(QStringLiteral("github"))) << "the GitHub chip";
    EXPECT_TRUE(waitFor([&] { return k.otherHasKeys(); })) << "the keys stayed with the field left behind";
    typeText(x, QStringLiteral("xyz"));
    EXPECT_TRUE(waitFor([&] { return k.other.text() == QStringLiteral("xyz"); })) << "the other window reads "
                                                                                 << k.other.text().toStdString();
    EXPECT_EQ(entry.text(), QStringLiteral("abc"));
}

// A box given the keys while it is out of sight, as a tile rebuilding while the panel comes
// up leaves it: the window turns active before the box shows, so the window manager's
// activation finds no one to focus. The box takes the keys once it shows, and what is typed
// lands in it, not in the other window.
TEST(PanelKeyboardOnScreen, ABoxGivenTheKeysOutOfSightTakesThemOnceItShows) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    KeyboardNotch k;
    auto* holder = new QWidget;
    auto* box = new QLineEdit(holder);
    box->setGeometry(10, 10, 200, 30);
    ASSERT_TRUE(k.openWith(holder));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    holder->hide();
    KitKeyboard::take(box);
    box->setFocus(Qt::ShortcutFocusReason);
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys(); })) << "the lease asks for the keys";
    test::turnTheLoop();
    EXPECT_FALSE(box->hasFocus()) << "out of sight, nothing has the focus yet";
    holder->show();
    ASSERT_TRUE(waitFor([&] { return box->hasFocus(); })) << "the box takes the keys as it shows";
    typeText(*k.x, QStringLiteral("hello"));
    EXPECT_TRUE(waitFor([&] { return box->text() == QStringLiteral("hello"); })) << "the box reads "
                                                                             << box->text().toStdString();
    EXPECT_TRUE(k.other.text().isEmpty()) << "the other window reads " << k.other.text().toStdString();
}

// Folding the panel with the app's open-or-close shortcut while typing: the keys go back to
// the other window at once, what is typed next lands there, and nothing of it reaches the
// field when the panel opens again.
TEST(PanelKeyboardOnScreen, FoldingMidTypingGivesTheKeysBackAndNothingLandsLater) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    const double now = LocalCal::current().make(2025, 5, 10, 9, 0, 0);
    s.reader = std::make_unique<EdsEventReader>(s.calendar, [now] { return now; });
    s.reminders = std::make_unique<RemindersService>(*s.reader, [now] { return now; }, [] { return true; });
    s.reminders->start();
    s.remindersTile = std::make_unique<RemindersTile>(*s.reminders);
    const Entry entry = lineEntry(s.remindersTile->foot(k.n->ctx), QStringLiteral("Add a reminder"));
    ASSERT_TRUE(k.openWith(entry.view));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    // What the app's shortcut does.
    ASSERT_TRUE(k.keys.registerHotKey(QStringLiteral("Control+Shift+Space"), [&k] {
        if (k.n->island->mode() == IslandMode::expanded) k.n->c->collapse();
        else k.n->c->expand();
    }));
    ASSERT_TRUE(uncovered(entry));
    ASSERT_TRUE(k.clickInto(entry.input()));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && entry.input()->hasFocus(); }));
    typeText(x, QStringLiteral("abc"));
    ASSERT_TRUE(waitFor([&] { return entry.text() == QStringLiteral("abc"); }));
    chord(x, {XK_Control_L, XK_Shift_L}, XK_space);
    ASSERT_TRUE(waitFor([&] { return k.n->island->mode() == IslandMode::collapsed; })) << "the shortcut folds the panel";
    EXPECT_TRUE(waitFor([&] { return k.otherHasKeys(); })) << "the keys stayed with the folded panel";
    EXPECT_FALSE(k.n->keyboard.keyboardHeld());
    typeText(x, QStringLiteral("xyz"));
    EXPECT_TRUE(waitFor([&] { return k.other.text() == QStringLiteral("xyz"); })) << "the other window reads "
                                                                                 << k.other.text().toStdString();
    chord(x, {XK_Control_L, XK_Shift_L}, XK_space);
    ASSERT_TRUE(waitFor([&] { return k.n->island->mode() == IslandMode::expanded && !k.n->island->isMoving(); }));
    holdFor(300);
    EXPECT_EQ(entry.text(), QStringLiteral("abc")) << "keys typed while folded landed in the field";
    EXPECT_EQ(k.other.text(), QStringLiteral("xyz"));
    k.keys.unregisterHotKey(QStringLiteral("Control+Shift+Space"));
}

// The alarm editor by its keys, reached through the Time chip: the minute typed and Return,
// the label typed (it has no submit of its own, so its Return saves nothing), then the
// editor's Set alarm: the alarm is in the time engine and its file with that minute and label.
TEST(PanelKeyboardOnScreen, TheAlarmsMinuteAndLabelAreTypedAndSaved) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    const Row* row = nullptr;
    for (const Row& r : rows())
        if (QLatin1String(r.name) == QLatin1String("alarm editor's hour")) row = &r;
    ASSERT_TRUE(row);
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    // The editor reached as the user reaches it: the Time chip, its Alarms pill, New alarm.
    Entry hour;
    const auto panel = openAt(*row, s, k, hour);
    ASSERT_TRUE(panel);
    QWidget* view = panel->view;
    TimeEngine& engine = *s.engine;
    DayWheelInput* minute = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (DayWheelInput* wheel : view->findChildren<DayWheelInput*>())
            if (wheel->accessibleName() == QStringLiteral("Minute") && onTop(wheel)) minute = wheel;
        return minute != nullptr;
    }));
    ASSERT_TRUE(k.clickInto(minute));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && minute->hasFocus(); })) << "the minute has the keys";
    typeText(x, QStringLiteral("45"));
    type(x, XK_Return);
    EXPECT_TRUE(waitFor([&] { return !minute->hasFocus(); })) << "Return leaves the minute as typed";

    const Entry label = lineEntry(view, QStringLiteral("Label"));
    ASSERT_TRUE(uncovered(label));
    ASSERT_TRUE(k.clickInto(label.input()));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && label.input()->hasFocus(); })) << "the label has the keys";
    typeText(x, QStringLiteral("wake up"));
    ASSERT_TRUE(waitFor([&] { return label.text() == QStringLiteral("wake up"); }));
    type(x, XK_Return);
    holdFor(200);
    EXPECT_TRUE(engine.state().alarms.isEmpty()) << "Return in the label saved the alarm";

    PindleButton* save = nullptr;
    for (PindleButton* b : view->findChildren<PindleButton*>())
        if (onTop(b) && b->text() == QStringLiteral("Set alarm")) save = b;
    ASSERT_TRUE(save) << "the editor's Set alarm, still open after Return in the label";
    ASSERT_TRUE(k.clickInto(save));
    ASSERT_TRUE(waitFor([&] { return engine.state().alarms.size() == 1; }, 45000)) << "Save stored no alarm";
    const Alarm& alarm = engine.state().alarms.first();
    EXPECT_EQ(alarm.minute, 45);
    EXPECT_EQ(alarm.label, QStringLiteral("wake up"));
    EXPECT_TRUE(waitFor([&] { return fileText(s.dir.file(QStringLiteral("time.json"))).contains(QLatin1String("wake up")); }))
        << "the alarm is not in the engine's file";
    EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";
}

// Music's "Search a song" button opens the sheet with the keys in its field.
TEST(PanelKeyboardOnScreen, MusicsSearchButtonGivesTheSearchFieldTheKeys) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    makeMusicTile(s);
    QWidget* body = s.musicTile->body(k.n->ctx);
    ASSERT_TRUE(k.openWith(body));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    // The button sits at the body's bottom left while nothing plays.
    ASSERT_TRUE(k.clickAt([body] { return body->mapToGlobal(QPoint(40, body->height() - 15)); }, body));
    ASSERT_TRUE(waitFor([&] { return s.musicTile->sheet(); })) << "the click did not open the sheet";
    QLineEdit* field = nullptr;
    EXPECT_TRUE(waitFor([&] {
        field = lineWith(body->window(), QStringLiteral("Search a song"));
        return field && field->hasFocus() && k.panelHasKeys();
    })) << "the search field never had the keys";
    typeText(x, QStringLiteral("daft punk"));
    EXPECT_TRUE(waitFor([&] { return field && field->text() == QStringLiteral("daft punk"); }));
    EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";
}

// Return in an entry does what the entry is for, seen where it is kept: the note file on disk,
// the event in the day's calendar store, the to-do and the reminder in the reminders' store,
// the user name in the GitHub service, the city among the clocks, the place the weather reads,
// the home's requests waiting for a yes. Each entry is reached through the real panel, by its
// tile's chip and a click into it, as above.
TEST(PanelKeyboardOnScreen, ReturnInAnEntryDoesItsActionInTheStore) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    struct Effect {
        const char* row;
        std::function<bool(Services&)> done;
    };
    const auto noteOnDisk = [](Services& s) {
        const QDir folder(s.dir.file(QStringLiteral("Vault/Vetra/Notes")));
        for (const QString& name : folder.entryList(QDir::Files))
            if (fileText(folder.filePath(name)).contains(QLatin1String("hi"))) return true;
        return false;
    };
    const QList<Effect> effects = {
        {"notes capture", noteOnDisk},
        {"today's event form",
         [](Services& s) {
             for (const EventDraft& d : s.day->store.eventDrafts)
                 if (d.title == QLatin1String("hi")) return true;
             return false;
         }},
        {"today's to-do",
         [](Services& s) {
             for (const ReminderDraft& d : s.calendar.todoDrafts)
                 if (d.title == QLatin1String("hi")) return true;
             return false;
         }},
        {"reminders' quick add",
         [](Services& s) {
             for (const ReminderDraft& d : s.calendar.todoDrafts)
                 if (d.title == QLatin1String("hi")) return true;
             return false;
         }},
        {"github's user name", [](Services& s) { return s.github->user() == std::optional<QString>(QStringLiteral("hi")); }},
        {"weather's place search",
         [](Services& s) { return s.weather->city() && s.weather->city()->name == QStringLiteral("Hilo"); }},
        // The first zone whose name holds what was typed ("hi": Chicago, Chihuahua…) joins the
        // clocks.
        {"clocks' city search",
         [](Services& s) {
             for (const QString& id : s.clocks->model().ids())
                 if (id.section(u'/', -1).contains(QLatin1String("hi"), Qt::CaseInsensitive)) return true;
             return false;
         }},
        // Nothing reaches the Echo before the user's yes: the request waits in the home's
        // pending proposals.
        {"home's say something",
         [](Services& s) {
             for (const Proposal& p : s.home->service->pending())
                 if (p.description.contains(QLatin1String("\"hi\""))) return true;
             return false;
         }},
        {"home's routine by name",
         [](Services& s) {
             for (const Proposal& p : s.home->service->pending())
                 if (p.description.startsWith(QLatin1String("Run Alexa routine \"hi\""))) return true;
             return false;
         }},
    };
    for (const Effect& effect : effects) [&effect] {
        SCOPED_TRACE(effect.row);
        const Row* row = nullptr;
        for (const Row& r : rows())
            if (QLatin1String(r.name) == QLatin1String(effect.row)) row = &r;
        ASSERT_TRUE(row);
        Services services;
        KeyboardNotch k;
        auto& x = *k.x;
        Entry entry;
        const auto panel = openAt(*row, services, k, entry);
        ASSERT_TRUE(panel);
        QPointer<QWidget> input;
        ASSERT_TRUE(waitFor([&] { return onTop(input = entry.input()); }));
        ASSERT_TRUE(k.clickInto(input));
        ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && input && input->hasFocus(); }));
        for (const quint32 key : row->keys) type(x, key);
        ASSERT_TRUE(waitFor([&] { return entry.text() == row->typed; }));
        EXPECT_FALSE(effect.done(services)) << "done before Return";
        type(x, XK_Return);
        EXPECT_TRUE(waitFor([&] { return effect.done(services); })) << "Return did not do the entry's action";
        EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";
    }();
}

// O over an open vault note opens it in Obsidian: the note reached through the real panel (the
// Notes chip, a click into its field, Down to the vault note and Return), then O typed; the
// link goes to the desktop's opener, which this run records instead of starting anything.
TEST(PanelKeyboardOnScreen, OOverAnOpenVaultNoteOpensItInObsidian) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    QList<QUrl> opened;
    WorkOpen::Opener before = std::exchange(WorkOpen::opener(), [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    QDir().mkpath(s.dir.file(QStringLiteral("Vault/Vetra/Notes")));
    {
        QFile f(s.dir.file(QStringLiteral("Vault/Vetra/Notes/plan.md")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# plan\n\nfirst line\n");
    }
    TileMakers makers;
    makeNotes(s, k.n->ctx, makers);
    makers.play = [&k] { return PlayTile::make(k.n->ctx); };
    RealPanel panel(k, s.bar, makers);
    ASSERT_TRUE(k.openWith(nullptr));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    ASSERT_TRUE(panel.choose(QStringLiteral("notes"))) << "the Notes chip";
    const Entry field = lineEntry(panel.view, QStringLiteral("New note, press Enter"));
    ASSERT_TRUE(uncovered(field));
    ASSERT_TRUE(waitFor([&] {
        for (const NoteRow& r : s.notes->visibleRows())
            if (r.kind == NoteRow::Kind::vault) return true;
        return false;
    })) << "the vault note is listed";
    ASSERT_TRUE(k.clickInto(field.input()));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && field.input()->hasFocus(); }));
    type(x, XK_Down);
    ASSERT_TRUE(waitFor([&] { return s.notes->focusedKey().has_value(); }));
    for (int i = 0; i < 4 && !s.notes->focusedKey()->startsWith(QLatin1String("v:")); ++i) {
        const QString was = *s.notes->focusedKey();
        type(x, XK_Down);
        waitFor([&] { return s.notes->focusedKey() != was; }, 2000);
    }
    ASSERT_TRUE(s.notes->focusedKey()->startsWith(QLatin1String("v:")));
    type(x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return s.notes->open() && s.notes->open()->obsidianUrl; })) << "Return opened no vault note";
    EXPECT_TRUE(opened.isEmpty()) << "opening the note in the panel already opened it elsewhere";
    type(x, XK_o);
    EXPECT_TRUE(waitFor([&] { return !opened.isEmpty(); })) << "O opened nothing";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("obsidian"));
    EXPECT_EQ(opened.first().toString(), *s.notes->open()->obsidianUrl);
    EXPECT_TRUE(opened.first().toString().contains(QLatin1String("plan"))) << opened.first().toString().toStdString();
    EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";
    WorkOpen::opener() = std::move(before);
}

// A popover's field: the Sites tile's pin form, reached by the Sites chip and its pin button.
// The form takes the keys as it opens; Return pins what was typed into the hub's sites and
// closes it; Escape closes it first without pinning, and the keys never reach the other window
// while it is up.
TEST(PanelKeyboardOnScreen, ThePinFormPopoverTakesTheKeysAndPinsOnReturn) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    auto& x = *k.x;
    test::ShelfRig shelf;
    TileMakers makers;
    makers.shelf = [&shelf](TileContext&) { return ShelfTilesNative::makeWith(*shelf.hub); };
    makers.play = [&k] { return PlayTile::make(k.n->ctx); };
    RealPanel panel(k, s.bar, makers);
    ASSERT_TRUE(k.openWith(nullptr));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(k.giveKeysToOther());
    ASSERT_TRUE(panel.choose(QStringLiteral("sites"))) << "the Sites chip";
    SitesBody* body = nullptr;
    ASSERT_TRUE(waitFor([&] { return onTop(body = shownIn<SitesBody>(panel.view)) && onTop(body->pinButton()); }));
    const auto pinned = [&shelf](const QString& host) {
        for (const PinnedSite& site : shelf.hub->sites().sites())
            if (site.url.contains(host)) return true;
        return false;
    };
    const auto openForm = [&]() -> QLineEdit* {
        if (!k.clickInto(body->pinButton())) return nullptr;
        QLineEdit* field = nullptr;
        waitFor([&] {
            PopoverCard* card = body->popover()->card();
            field = card && card->isVisible() ? lineWith(card, QStringLiteral("Address, then Enter")) : nullptr;
            return field && field->hasFocus();
        });
        return field;
    };

    QPointer<QLineEdit> field = openForm();
    ASSERT_TRUE(field) << "the pin form did not open with its field holding the keys";
    typeText(x, QStringLiteral("lwn.net"));
    EXPECT_TRUE(waitFor([&] { return field && field->text() == QStringLiteral("lwn.net"); }));
    EXPECT_FALSE(pinned(QStringLiteral("lwn.net")));
    type(x, XK_Return);
    EXPECT_TRUE(waitFor([&] { return pinned(QStringLiteral("lwn.net")); })) << "Return pinned nothing";
    EXPECT_TRUE(waitFor([&] { return !body->popover()->presented(); })) << "a pinned site closes the form";
    EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";

    field = openForm();
    ASSERT_TRUE(field) << "the pin form did not open again";
    typeText(x, QStringLiteral("abc"));
    EXPECT_TRUE(waitFor([&] { return field && field->text() == QStringLiteral("abc"); }));
    type(x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return !body->popover()->presented(); })) << "Escape left the form open";
    EXPECT_FALSE(pinned(QStringLiteral("abc")));
    EXPECT_EQ(k.other.text(), QString()) << "a key reached the other window";
    // The keys end with the other window: at once, or at the tile's next Escape.
    if (!k.otherHasKeys()) type(x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return k.otherHasKeys(); })) << "the keys never went back";
    type(x, XK_k);
    EXPECT_TRUE(waitFor([&] { return k.other.text() == QStringLiteral("k"); }));
}

namespace panelKeyboardOnScreen {


// A picture of the whole screen from the X server, kept where reviewers look when asked to
// (VETRA_SHOTS).
void keepScreen(X11Connection& x, const QString& name) {
    if (qEnvironmentVariableIsEmpty("VETRA_SHOTS")) return;
    holdFor(600); // motion ends
    const QRect r = QApplication::primaryScreen()->geometry();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        x.xcb(), xcb_get_image(x.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, uint16_t(r.width()), uint16_t(r.height()), ~0u),
        nullptr);
    if (!reply) return;
    const QImage image(xcb_get_image_data(reply), r.width(), r.height(), QImage::Format_RGB32);
    test::keepShot(image.copy(), name);
    free(reply);
}

// The card of a tile on the rail.
TileFrame* cardOf(RealPanel& p, const QString& id) {
    if (WorkspaceScreen* w = p.workspace())
        for (TileFrame* f : w->frames())
            if (f->tile().spec().id == id) return f;
    return nullptr;
}

double railAt(RealPanel& p) {
    WorkspaceScreen* w = p.workspace();
    return w ? PanelScrollView::metrics(w->rail(), ScrollRoute::Axis::x).pos : -1;
}

// The card stands whole inside the rail's view.
bool wholeOnRail(RealPanel& p, const QString& id) {
    WorkspaceScreen* w = p.workspace();
    TileFrame* card = cardOf(p, id);
    if (!w || !card) return false;
    QWidget* view = w->rail()->viewport();
    const QRect onView(card->mapTo(view, QPoint()), card->size());
    return view->rect().contains(onView);
}

// Tiles enough for the rail to run past the panel's width, so a focus handed to another card
// would have somewhere to glide to.
void fillRail(Services& s, TileContext& ctx, TileMakers& m) {
    makeToday(s, m);
    makeNotes(s, ctx, m);
    s.clocks = std::make_unique<ClocksTile>(s.store);
    m.clocks = [&s] { return held(s.clocks.get()); };
    s.remindersTile = std::make_unique<RemindersTile>(*s.reminders);
    m.reminders = [&s] { return held(s.remindersTile.get()); };
    makeGitHub(s, m);
}

} // namespace panelKeyboardOnScreen

// A focused widget that makes way for what it opened or closed (Today's field for the form its
// calendar-plus button opens, the form's field when Escape closes it): the rail stays where it
// was with the card whole in view, the card's tab stays lit, the keys stay on that card, and
// what is typed next lands there, never in another card or the other program's terminal.
TEST(PanelKeyboardOnScreen, AFocusedWidgetThatMakesWayLeavesTheRailAndTheKeysOnItsCard) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    struct Case {
        const char* name;
        QString tab;
        // Brings the card to the moment before the click, the keys in it.
        std::function<bool(Services&, KeyboardNotch&, RealPanel&)> before;
        // The button clicked; none for an Escape typed instead.
        QString button;
        // What the click brought about, once it shows.
        std::function<bool(Services&, RealPanel&)> after;
        QList<quint32> keys;
        std::function<bool(Services&, RealPanel&)> landed;
    };
    const QList<Case> cases = {
        {"today's calendar-plus", QStringLiteral("today"),
         [](Services&, KeyboardNotch& k, RealPanel& p) {
             // The Reminders card has a field of that name too: this one is on Today's card.
             const Entry todo = lineEntry(cardOf(p, QStringLiteral("today")), QStringLiteral("Add a reminder"));
             return uncovered(todo) && k.clickInto(todo.input()) &&
                    waitFor([&] { return k.panelHasKeys() && todo.input()->hasFocus(); });
         },
         QStringLiteral("New event"),
         [](Services&, RealPanel& p) { return onTop(lineEntry(p.view, QStringLiteral("Event title")).input()); },
         {XK_h, XK_i},
         [](Services&, RealPanel& p) { return lineEntry(p.view, QStringLiteral("Event title")).text() == QStringLiteral("hi"); }},
        // The form's field has the keys and goes with the form: no click, so nothing undoes a
        // scroll that follows.
        {"today's event form closed by Escape", QStringLiteral("today"),
         [](Services&, KeyboardNotch& k, RealPanel& p) {
             if (!clickButton(k, p.view, QStringLiteral("New event"))) return false;
             const Entry title = lineEntry(cardOf(p, QStringLiteral("today")), QStringLiteral("Event title"));
             if (!uncovered(title) || !k.clickInto(title.input())) return false;
             if (!waitFor([&] { return k.panelHasKeys() && title.input()->hasFocus(); })) return false;
             typeText(*k.x, QStringLiteral("ab"));
             return waitFor([&] { return title.text() == QStringLiteral("ab"); });
         },
         QString(),
         [](Services&, RealPanel& p) {
             return onTop(lineEntry(cardOf(p, QStringLiteral("today")), QStringLiteral("Add a reminder")).input());
         },
         {XK_h, XK_i},
         [](Services&, RealPanel& p) {
             return lineEntry(cardOf(p, QStringLiteral("today")), QStringLiteral("Add a reminder")).text() == QStringLiteral("hi");
         }},
    };
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.name);
        Services s;
        KeyboardNotch k;
        test::TempDir termDir;
        test::OtherTerminal term(termDir.file(QStringLiteral("terminal.txt")));
        ASSERT_TRUE(term.start()) << "no terminal came up";
        TileMakers makers;
        fillRail(s, k.n->ctx, makers);
        makers.play = [&k] { return PlayTile::make(k.n->ctx); };
        RealPanel panel(k, s.bar, makers);
        ASSERT_TRUE(k.openWith(nullptr));
        k.n->keyboard.endLeases();
        ASSERT_TRUE(term.takeKeys()) << "the terminal has the keys first";
        ASSERT_TRUE(panel.choose(c.tab)) << "the tab's chip";
        ASSERT_TRUE(c.before(s, k, panel)) << "the card before the click";
        ASSERT_TRUE(waitFor([&] { return panel.workspace()->railController().reveals() == 0; })) << "the rail's glide ends";
        const double railBefore = railAt(panel);
        ASSERT_TRUE(wholeOnRail(panel, c.tab));
        if (c.button.isEmpty()) type(*k.x, XK_Escape);
        else ASSERT_TRUE(clickButton(k, panel.view, c.button));
        ASSERT_TRUE(waitFor([&] { return c.after(s, panel); })) << "the click or key did what it is for";

        // A glide would start at once; the rail is watched for a good while for one.
        EXPECT_FALSE(waitFor([&] { return std::abs(railAt(panel) - railBefore) > 1; }, 1500))
            << "the rail moved from " << railBefore << " to " << railAt(panel);
        EXPECT_TRUE(wholeOnRail(panel, c.tab)) << "the card is no longer whole in view";
        EXPECT_EQ(k.n->ctx.activeTab(), c.tab) << "another tab is lit";
        TileFrame* card = cardOf(panel, c.tab);
        QWidget* keys = QApplication::focusWidget();
        EXPECT_TRUE(k.panelHasKeys()) << "the keys left the panel";
        EXPECT_TRUE(card && keys && (keys == card || card->isAncestorOf(keys)))
            << "the keys went to " << (keys ? keys->metaObject()->className() : "nothing") << " on "
            << (keys && cardOf(panel, c.tab) ? "another card" : "no card");
        for (const quint32 key : c.keys) type(*k.x, key);
        EXPECT_TRUE(waitFor([&] { return c.landed(s, panel); })) << "what was typed did not land on the card";
        EXPECT_EQ(term.text(), QString()) << "a key reached the other program";
        keepScreen(*k.x, QStringLiteral("rail-stays-") + QString::fromLatin1(c.name).replace(u' ', u'-').remove(u'\''));
    }();
}

// Escape goes to what holds the keys: with Music's sheet open on its card and the keys in
// Weather's city field on the card beside it (a click on a card lights its tab), the first
// Escape empties the field and leaves the sheet open; the next gives the keys back to the
// other program's terminal, the sheet still open.
TEST(PanelKeyboardOnScreen, EscapeGoesToTheFieldWithTheKeysNotToTheSheetBesideIt) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    test::TempDir termDir;
    test::OtherTerminal term(termDir.file(QStringLiteral("terminal.txt")));
    ASSERT_TRUE(term.start()) << "no terminal came up";
    TileMakers makers;
    makeMusic(s, makers);
    makeWeather(s, makers);
    RealPanel panel(k, s.bar, makers);
    ASSERT_TRUE(k.openWith(nullptr));
    k.n->keyboard.endLeases();
    ASSERT_TRUE(term.takeKeys()) << "the terminal has the keys first";

    // Music's sheet, opened by its "Search a song" button.
    ASSERT_TRUE(panel.choose(QStringLiteral("music"))) << "the Music chip";
    MusicBody* music = nullptr;
    ASSERT_TRUE(waitFor([&] { return onTop(music = shownIn<MusicBody>(panel.view)); }));
    holdFor(300);
    QPointer<MusicBody> in(music);
    ASSERT_TRUE(k.clickAt([in] { return in->mapToGlobal(QPoint(40, in->height() - 15)); }, music));
    ASSERT_TRUE(waitFor([&] { return s.musicTile->sheet(); })) << "the sheet opened";
    ASSERT_TRUE(wholeOnRail(panel, QStringLiteral("weather"))) << "Weather's card stands beside Music's";

    // Weather's field, reached on its card without its chip.
    ASSERT_TRUE(clickButton(k, panel.view, QStringLiteral("Type a city")));
    QPointer<QLineEdit> field;
    ASSERT_TRUE(waitFor([&] {
        WeatherWhere* where = shownIn<WeatherWhere>(panel.view);
        return onTop(field = where ? where->field()->input() : nullptr);
    }));
    ASSERT_TRUE(k.clickInto(field));
    ASSERT_TRUE(waitFor([&] { return k.panelHasKeys() && field && field->hasFocus(); }));
    EXPECT_EQ(k.n->ctx.activeTab(), QStringLiteral("weather")) << "a click on the card lights its tab";
    typeText(*k.x, QStringLiteral("hi"));
    ASSERT_TRUE(waitFor([&] { return field && field->text() == QStringLiteral("hi"); }));

    type(*k.x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return field && field->text().isEmpty(); })) << "the first Escape left the field as it was";
    EXPECT_TRUE(s.musicTile->sheet()) << "the first Escape closed the sheet on the card beside the field";
    EXPECT_TRUE(k.panelHasKeys()) << "the first Escape gave the keys away";
    keepScreen(*k.x, QStringLiteral("escape-empties-the-field-beside-the-sheet"));
    type(*k.x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return term.hasKeys(); })) << "the second Escape left the keys in the panel";
    EXPECT_TRUE(s.musicTile->sheet()) << "an Escape closed the sheet no key was in";
    type(*k.x, XK_k);
    EXPECT_TRUE(waitFor([&] { return term.text() == QStringLiteral("k"); })) << "the terminal reads " << term.text().toStdString();
}

// The wheel turned with the pointer resting on a card: the card the rail carries out from under
// the pointer sinks back to its place as it goes, and the card it brings under the pointer
// rises, as they would had the pointer moved; the pointer moved back over the first card
// raises it again and lets the other sink.
TEST(PanelKeyboardOnScreen, CardsRiseAndSinkByTheRestingPointerAsTheRailMovesUnderIt) {
    ASSERT_TRUE(X11Connection::shared()->hasXTest());
    Services s;
    KeyboardNotch k;
    TileMakers makers;
    fillRail(s, k.n->ctx, makers);
    RealPanel panel(k, s.bar, makers);
    ASSERT_TRUE(k.openWith(nullptr));
    ASSERT_TRUE(panel.choose(QStringLiteral("today"))) << "the tab's chip";
    WorkspaceScreen* w = panel.workspace();
    ASSERT_TRUE(w);
    QScrollArea* rail = w->rail();
    const auto railStill = [&] { return w->railController().reveals() == 0 && !LayerScroll::shared().pending(rail); };
    ASSERT_TRUE(waitFor(railStill)) << "the rail's glide ends";
    QPointer<TileFrame> first = cardOf(panel, QStringLiteral("today"));
    ASSERT_TRUE(first && wholeOnRail(panel, QStringLiteral("today")));
    // A card stands at the rail's top at rest and 2 points over it risen.
    const int restY = first->y();
    const auto risen = [](TileFrame* card) { return card && card->hover() && !card->lifting(); };
    const auto atRest = [](TileFrame* card) { return card && !card->hover() && !card->lifting(); };
    // On the card's own ground above its content, where the wheel moves the rail.
    const QPoint pointer = first->mapToGlobal(QPoint(first->width() / 2, 8));
    pointTo(*k.x, pointer);
    ASSERT_TRUE(waitFor([&] { return risen(first); })) << "the card under the pointer rises";
    EXPECT_EQ(first->y(), restY - 2);

    // The card that stands under the resting pointer, well inside it; none over a gap or an edge.
    const auto cardUnderPointer = [&]() -> TileFrame* {
        for (TileFrame* f : w->frames()) {
            const QRect inner = QRect(f->mapToGlobal(QPoint()), f->size()).adjusted(24, 0, -24, 0);
            if (f->isVisible() && inner.contains(pointer)) return f;
        }
        return nullptr;
    };
    QPointer<TileFrame> second;
    for (int notch = 0; notch < 200; ++notch) {
        xcb_test_fake_input(k.x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(k.x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        k.x->flush();
        holdFor(40);
        TileFrame* under = cardUnderPointer();
        if (under && under != first) {
            second = under;
            break;
        }
    }
    ASSERT_TRUE(second) << "the wheel never brought another card under the pointer";
    ASSERT_TRUE(waitFor(railStill)) << "the rail comes to rest";
    EXPECT_TRUE(waitFor([&] { return atRest(first); })) << "the card carried from under the pointer stays risen";
    EXPECT_EQ(first->y(), restY);
    EXPECT_TRUE(waitFor([&] { return risen(second); })) << "the card carried under the pointer does not rise";
    EXPECT_EQ(second->y(), restY - 2);

    // Back over what shows of the first card.
    const QRect shown = first->visibleRegion().boundingRect();
    ASSERT_FALSE(shown.isEmpty()) << "the first card went out of view";
    pointTo(*k.x, first->mapToGlobal(QPoint(shown.center().x(), 8)));
    EXPECT_TRUE(waitFor([&] { return risen(first); })) << "the pointer come back over the card does not raise it";
    EXPECT_EQ(first->y(), restY - 2);
    EXPECT_TRUE(waitFor([&] { return atRest(second); })) << "the card the pointer left stays risen";
    EXPECT_EQ(second->y(), restY);
}
