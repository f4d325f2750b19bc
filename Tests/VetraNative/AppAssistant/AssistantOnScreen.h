#pragma once

// The app as the start-up builds it on a private X server with a window manager, driven as a
// user drives it: another window holding the keys first, the pointer and keys sent through
// XTest, and a stand-in on this machine for the model's service (VETRA_FAKE_ANTHROPIC). The
// fixture and its helpers, shared by the programs that start the app this way.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/AppServices.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Scheduler/CheckIn.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Voice/VoiceWords.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/Views/NoteDetail.h"
#include "VetraNative/Notes/Views/NoteRowView.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Voice/Views/VetraTile.h"
#include "VetraNative/Notch/Window/OtherTerminal.h"
#include "VetraNative/Notch/Window/XTestInput.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/RootScreen.h"
#include "Support/EventLoop.h"
#include "Support/LocalHTTP.h"
#include "Support/SeenBefore.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"

#include <QRegion>
#include <QWidget>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QDateTime>
#include <QLabel>
#include <QAbstractButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <QScreen>

using namespace vetra;
using test::ScopedEnv;
using test::waitFor;

namespace assistantscreen {

inline void holdFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lower-case letters, digits and spaces, typed key by key.
inline void typeText(X11Connection& x, const QString& text) {
    for (const QChar c : text) {
        test::type(x, c == u' ' ? quint32(XK_space) : quint32(c.toLatin1()));
        holdFor(15);
    }
}

inline void press(X11Connection& x, QPoint at) {
    test::pointTo(x, at);
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

inline void release(X11Connection& x) {
    xcb_test_fake_input(x.xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

// The model's service: each turn asks for the next of `calls` (`perTurn` of them at once), and
// once every call has had its result it answers with `words`. What the app sent back for each call is kept in order.
struct ModelStandIn {
    struct Call {
        QString name;
        QByteArray input;
    };
    test::LocalHTTP http;
    QList<Call> calls;
    QString words;
    QStringList results;
    QStringList offered;   // the tool names of the last request
    QStringList userTexts; // the user's words of each request's first message of the run
    QStringList keys;
    int perTurn = 1;

    ModelStandIn() {
        http.answer = [this](const test::LocalHTTP::Seen& seen) {
            keys.append(QString::fromUtf8(seen.headers.value("x-api-key")));
            const JSONValue body = JSONValue::parse(seen.body).value_or(JSONValue());
            offered.clear();
            const JSONValue tools = body[QStringLiteral("tools")].value_or(JSONValue());
            for (const JSONValue& tool : tools.items())
                offered.append(tool[QStringLiteral("name")].value_or(JSONValue()).looseString());
            const JSONArray messages = body[QStringLiteral("messages")].value_or(JSONValue()).items();
            int answered = 0;
            // The messages since the last plain request of the user's.
            for (const JSONValue& m : messages) {
                const JSONValue content = m[QStringLiteral("content")].value_or(JSONValue());
                if (m[QStringLiteral("role")].value_or(JSONValue()).looseString() != QLatin1String("user")) continue;
                if (content.string()) {
                    answered = 0;
                    results.clear();
                    userTexts.append(*content.string());
                    continue;
                }
                for (const JSONValue& block : content.items()) {
                    const auto type = block[QStringLiteral("type")].value_or(JSONValue()).looseString();
                    if (type == QLatin1String("text")) {
                        answered = 0;
                        results.clear();
                        userTexts.append(block[QStringLiteral("text")].value_or(JSONValue()).looseString());
                    } else if (type == QLatin1String("tool_result")) {
                        ++answered;
                        results.append(block[QStringLiteral("content")].value_or(JSONValue()).looseString());
                    }
                }
            }
            if (answered < calls.size()) {
                JSONArray uses;
                for (qsizetype i = answered; i < calls.size() && i < answered + perTurn; ++i) {
                    const JSONValue input = JSONValue::parse(calls[i].input).value_or(JSONValue(JSONObject()));
                    uses.append(JSONValue::object({{"type", "tool_use"},
                                                   {"id", QStringLiteral("call-%1").arg(i)},
                                                   {"name", calls[i].name},
                                                   {"input", input}}));
                }
                return test::LocalHTTP::Reply{
                    200, *JSONValue::object({{"content", JSONValue(uses)}, {"stop_reason", "tool_use"}}).write()};
            }
            const JSONValue text = JSONValue::object({{"type", "text"}, {"text", words}});
            return test::LocalHTTP::Reply{
                200, *JSONValue::object({{"content", JSONValue::array({text})}, {"stop_reason", "end_turn"}}).write()};
        };
    }
};

// The part of a widget that is on screen (not clipped by a scroller), in root coordinates.
inline QRect shownPart(const QWidget* w) {
    const QRect visible = w->visibleRegion().boundingRect();
    return QRect(w->mapToGlobal(visible.topLeft()), visible.size());
}

// How many pixels of `image` lie within `tolerance` of `colour` in every channel.
inline int pixelsNear(const QImage& image, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// How many pixels differ between two pictures of one place by more than `tolerance` in a channel.
inline int pixelsChanged(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++n;
        }
    return n;
}

// Where a control's ring is drawn: the band round it, outside its own square, on the screen.
inline QRegion ringBand(const QWidget* control) {
    const QRect own(control->mapToGlobal(QPoint()), control->size());
    const int r = FocusRing::reach;
    return QRegion(own.adjusted(-r, -r, r, r)).subtracted(QRegion(own));
}

// How many pixels of `band` (in the pictures' own coordinates) changed between two reads.
inline int changedIn(const QRegion& band, const QImage& before, const QImage& after) {
    int n = 0;
    for (const QRect& r : band) n += pixelsChanged(before.copy(r), after.copy(r), 24);
    return n;
}

// A plain window of another program's kind, holding the keys before the app is used.
struct OtherWindow : QWidget {
    OtherWindow() {
        setWindowTitle(QStringLiteral("Other"));
        setGeometry(80, 300, 420, 260);
        show();
    }
    // The keys that reached it.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        QWidget::keyPressEvent(event);
    }
};

class AssistantOnScreen : public ::testing::Test, protected test::AppHome {
protected:
    QString bridge = home + QStringLiteral("/.local/share/vetra/bots-bridge.json");
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    ModelStandIn model;
    ScopedEnv fakeModel{"VETRA_FAKE_ANTHROPIC", model.http.url().toUtf8()};
    // The assistant's key, which the app's own connections hub reads from the environment at
    // launch.
    ScopedEnv anthropicKey{"ANTHROPIC_API_KEY", QByteArray("sk-ant-test")};
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    std::unique_ptr<OtherWindow> other;
    std::unique_ptr<AppDelegate> app;
    QObject handBack;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
        Env::resetForTesting();
        homeDir.write(QStringLiteral(".local/share/vetra/bots-bridge.json"),
                      R"({"version":1,"updatedAt":"2025-03-01T10:00:00.000Z","bots":[)"
                      R"({"id":"ada","name":"Ada Bot","agentId":"","unread":0,"updatedAt":"2025-03-01T10:00:00.000Z"}],)"
                      R"("outbox":[]})");
        // A user who has been here before, and replies not read aloud (no speech daemon is
        // started for a test).
        test::seenBefore();
        // Someone who has talked to the assistant before: its typed box is offered beside the glance.
        VetraStore::shared().write({{QStringLiteral("voiceOn"), JSONValue(false)}, {QStringLiteral("voiceUsed"), JSONValue(true)}});
        other = std::make_unique<OtherWindow>();
        // Asked again while waiting: a busy window manager may pass over a window just shown.
        ASSERT_TRUE(test::activate(*x, *other)) << "the other window has the keys first";
    }
    void TearDown() override {
        app.reset();
        ThemeController::shared().choose(ThemePref::light);
        ThemeController::shared().chooseStyle(ThemeStyle::colourful);
        other.reset();
        Env::resetForTesting();
    }

    void launch() {
        app = std::make_unique<AppDelegate>();
        app->sessionTerminal = [](const LiveSession&, const std::optional<LiveSession>&, std::optional<HostKind>) {
            return QStringLiteral("no terminal here");
        };
        app->applicationDidFinishLaunching();
        ASSERT_NE(app->notchPanel(), nullptr);
        ASSERT_TRUE(waitFor([&] { return x->clientList().contains(notchWindow()); }, 10000));
        // The panel's views are built after the pill's first frame.
        ASSERT_TRUE(waitFor([&] { return app->panelView() && !tabs().isEmpty(); }, 10000));
        // So is the rest of the start, the shortcuts with it, maybe turns later: a chord
        // pressed before them goes to the terminal.
        ASSERT_TRUE(waitFor([&] { return app->isUp(); }, 30000));
    }
    xcb_window_t notchWindow() const { return xcb_window_t(app->notchPanel()->winId()); }
    IslandView* island() const { return app->notchPanel()->island(); }
    QPoint onScreen(QWidget* w, QPointF at) const { return w->mapToGlobal(at.toPoint()); }
    QList<TabChip*> tabs() const { return app->panelView() ? app->panelView()->findChildren<TabChip*>() : QList<TabChip*>(); }
    TabChip* tab(const QString& id) const {
        for (TabChip* chip : tabs())
            if (chip->id() == id) return chip;
        return nullptr;
    }
    // The user's way to a tab: a click on the pill opens the panel, a click on the tab's chip
    // moves to it.
    void openAtTab(const QString& id) const {
        test::click(*x, pill());
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 5000));
        TabChip* chip = nullptr;
        ASSERT_TRUE(waitFor([&] { return (chip = tab(id)) && chip->isVisible(); }, 5000));
        holdFor(400);
        test::click(*x, chip->mapToGlobal(chip->rect().center()));
        ASSERT_TRUE(waitFor([&] { return app->ctx().activeTab() == id; }, 5000)) << "the tab chip";
    }
    static void writeFile(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A vault with one note, "Plan", the app launched over it and the note opened from its row
    // in the Notes tab, as a user clicks it.
    void openThePlanNote(NotesBody*& body, QString& notePath) {
        const QString vaultPath = home + QStringLiteral("/Vault");
        notePath = vaultPath + QStringLiteral("/Vetra/Notes/plan.md");
        QDir().mkpath(vaultPath + QStringLiteral("/Vetra/Notes"));
        ASSERT_NO_FATAL_FAILURE(writeFile(notePath, "# Plan\n\n- [ ] one\n"));
        VetraStore::shared().write({{QStringLiteral("OBSIDIAN_VAULT_PATH"), JSONValue(vaultPath)}});
        launch();
        ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("notes")));
        NoteRowView* row = nullptr;
        ASSERT_TRUE(waitFor([&] {
            const auto bodies = app->panelView()->findChildren<NotesBody*>();
            body = bodies.isEmpty() ? nullptr : bodies.first();
            row = nullptr;
            if (body)
                for (NoteRowView* r : body->rows())
                    if (r->row().title == QLatin1String("Plan") && r->isVisible() &&
                        QApplication::widgetAt(r->mapToGlobal(r->rect().center())) == r)
                        row = r;
            return row != nullptr;
        }, 10000)) << "the note's row is on screen";
        holdFor(600); // the rail's glide ends
        test::click(*x, row->mapToGlobal(row->rect().center()));
        NotesController& notes = *app->services()->notes();
        ASSERT_TRUE(waitFor([&] { return notes.open() && notes.open()->readable; }, 5000)) << "a click on the row opens it";
    }
    // The open note's button with this title that is on screen (under its own middle), if any.
    static QAbstractButton* noteButton(NotesBody* body, const QString& title) {
        if (!body->detail()) return nullptr;
        for (QAbstractButton* b : body->detail()->findChildren<QAbstractButton*>())
            if (b->text() == title && b->isVisible()) {
                QWidget* under = QApplication::widgetAt(b->mapToGlobal(b->rect().center()));
                if (under == b || b->isAncestorOf(under)) return b;
            }
        return nullptr;
    }
    // Clicks the open note's button once it is on screen and still; false when it never came.
    bool pressNoteButton(NotesBody* body, const QString& title) const {
        QAbstractButton* b = nullptr;
        if (!waitFor([&] { return (b = noteButton(body, title)) != nullptr; }, 5000)) return false;
        holdFor(300); // a view sliding in ends its glide
        test::click(*x, b->mapToGlobal(b->rect().center()));
        return true;
    }
    // Edit, " my line" typed through XTest, Obsidian changing the note meanwhile, then Save:
    // the save conflicts. `mine` is the editor's text at the save.
    void editIntoAConflict(NotesBody* body, const QString& notePath, QString& mine) {
        NotesController& notes = *app->services()->notes();
        ASSERT_TRUE(pressNoteButton(body, QStringLiteral("Edit")));
        ASSERT_TRUE(waitFor([&] { return notes.editing() && body->detail()->editor() && body->detail()->editor()->hasFocus() &&
                                          x->activeWindow() == notchWindow(); }, 5000))
            << "Edit gives the editor the keys";
        typeText(*x, QStringLiteral(" my line"));
        ASSERT_TRUE(waitFor([&] { return notes.editorText().endsWith(QLatin1String(" my line")); }, 5000))
            << "the editor reads " << notes.editorText().toStdString();
        mine = notes.editorText();
        EXPECT_TRUE(mine.startsWith(QLatin1String("# Plan"))) << "the caret started before the text";
        ASSERT_NO_FATAL_FAILURE(writeFile(notePath, "# Plan\n\ntheirs\n"));
        {
            QFile touched(notePath);
            ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
            touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        }
        ASSERT_TRUE(pressNoteButton(body, QStringLiteral("Save")));
        ASSERT_TRUE(waitFor([&] { return notes.message() && notes.message()->theirs && notes.message()->mine; }, 5000))
            << "the save conflicts";
    }
    // The one copy saved beside the note, read whole.
    static void readTheCopy(const QString& notePath, QString& text) {
        const QFileInfo note(notePath);
        QStringList copies = note.dir().entryList(QDir::Files);
        copies.removeAll(note.fileName());
        ASSERT_EQ(copies.size(), 1);
        QFile f(note.dir().filePath(copies.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(f.readAll());
    }
    QString look() const {
        return ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
    }
    // The line of the note editor that holds `text`, in root coordinates, across the editor's view.
    static std::optional<QRect> lineOf(QTextEdit* editor, const QString& text) {
        const int at = int(editor->toPlainText().indexOf(text));
        if (at < 0) return std::nullopt;
        QTextCursor from(editor->document());
        from.setPosition(at);
        QTextCursor to(editor->document());
        to.setPosition(at + int(text.size()));
        QWidget* view = editor->viewport();
        const QRect line(QPoint(0, editor->cursorRect(from).top()), QPoint(view->width() - 1, editor->cursorRect(to).bottom()));
        return QRect(view->mapToGlobal(line.topLeft()), line.size());
    }
    VetraBody* assistantBody() const {
        if (!app->panelView()) return nullptr;
        const QList<VetraBody*> bodies = app->panelView()->findChildren<VetraBody*>();
        return bodies.isEmpty() ? nullptr : bodies.first();
    }
    // The box as it is on screen: under its own middle, nothing else.
    QLineEdit* assistantBox() const {
        VetraBody* body = assistantBody();
        if (!body || !body->field()) return nullptr;
        QLineEdit* line = body->field()->input();
        if (!line->isVisible()) return nullptr;
        return QApplication::widgetAt(line->mapToGlobal(line->rect().center())) == line ? line : nullptr;
    }
    // What the tile shows under the name the view gives it, when it is on screen: the topmost
    // widget at its middle is it.
    QString shown(const QString& prefix) const {
        VetraBody* body = assistantBody();
        if (!body) return {};
        for (QWidget* w : body->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix) && w->isVisible() &&
                QApplication::widgetAt(w->mapToGlobal(w->rect().center())) == w)
                return w->accessibleName();
        return {};
    }
    // The pill's middle, where a click opens the panel.
    QPoint pill() const {
        const Shape shape = island()->geometry().shape(IslandMode::collapsed);
        return onScreen(island(), QPointF(shape.mid(), shape.height / 2));
    }
    // The ask card's button (0 the no, 2 the yes) on screen, once the card answers there.
    std::optional<QPoint> askButton(int which) const {
        const LayerPtr layer = island()->askRow().buttons()[size_t(which)];
        if (!layer) return std::nullopt;
        const QRectF f = layer->frame();
        const QPointF at(f.center().x(), island()->height() - f.center().y());
        if (island()->answer(at) != std::optional<bool>(which == 2)) return std::nullopt;
        return onScreen(island(), at);
    }
    bool asking(const QString& title) const { return app->notch()->asking() && app->notch()->asking()->title == title; }
    JSONValue bridgeDoc() const {
        QFile f(bridge);
        return f.open(QIODevice::ReadOnly) ? JSONValue::parse(f.readAll()).value_or(JSONValue()) : JSONValue();
    }
    // A picture of the whole screen, kept where reviewers look when asked to (VETRA_SHOTS).
    void keepScreen(const QString& name) const {
        if (qEnvironmentVariableIsEmpty("VETRA_SHOTS")) return;
        holdFor(900); // the pill's and the panel's motion ends
        const QRect r = QApplication::primaryScreen()->geometry();
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            x->xcb(), xcb_get_image(x->xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), 0, 0, uint16_t(r.width()), uint16_t(r.height()), ~0u),
            nullptr);
        if (!reply) return;
        const QImage image(xcb_get_image_data(reply), r.width(), r.height(), QImage::Format_RGB32);
        test::keepShot(image.copy(), name);
        free(reply);
    }

    // Another program's terminal at the screen's lower left; false where there is no xterm.
    static bool startTerminal(test::OtherTerminal& term) {
        term.title = QStringLiteral("terminal");
        term.geometry = QStringLiteral("60x8+60+480");
        return term.start();
    }
    // The pointer laid on the pill, as a user rests it there: the panel opens.
    void openByHover() const {
        test::pointTo(*x, pill());
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 10000))
            << "the pointer on the pill opens the panel";
        holdFor(400); // the panel settles
    }
    // Whether the assistant's box comes to have the keys, in view, the panel's window active.
    bool boxTakesKeys() const {
        // A sanitized app on a busy machine can take many seconds to open the panel and hand
        // the box the keys.
        return waitFor([&] {
            QLineEdit* box = assistantBox();
            return box && box->hasFocus() && x->activeWindow() == notchWindow();
        }, 45000);
    }

    // Opens the panel with a click on the pill, turns the wheel over the rail of cards until
    // the assistant's card is in view (it has no tab of its own), then clicks into its box, as
    // a user does.
    void openTheAssistantsBox() {
        test::click(*x, pill());
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 5000));
        WorkspaceScreen* workspace = nullptr;
        ASSERT_TRUE(waitFor([&] {
            const auto screens = app->panelView()->findChildren<WorkspaceScreen*>();
            return !screens.isEmpty() && (workspace = screens.first())->isVisible();
        }, 5000));
        holdFor(400); // the panel settles
        QWidget* rail = workspace->rail()->viewport();
        const QPoint over = rail->mapToGlobal(QPoint(rail->width() / 2, 12));
        QLineEdit* box = nullptr;
        for (int notch = 0; notch < 400 && !(box = assistantBox()); ++notch) {
            test::pointTo(*x, over);
            xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            x->flush();
            holdFor(25);
        }
        if (!box) keepScreen(QStringLiteral("wheel-failed"));
        ASSERT_NE(box, nullptr) << "the wheel brought the assistant's card into view";
        holdFor(600); // the rail's glide ends
        box = assistantBox();
        ASSERT_NE(box, nullptr);
        test::click(*x, box->mapToGlobal(box->rect().center()));
        ASSERT_TRUE(waitFor([&] { return box->hasFocus() && x->activeWindow() == notchWindow(); }, 5000))
            << "a click into the box gives it the keys";
    }
};


// A chord of the app's default shortcuts, pressed as a person presses it, and held down for
// `heldMs` before it is let go (the app runs meanwhile).
inline void chord(X11Connection& x, quint32 key, int heldMs = 0) {
    const xcb_keycode_t control = x.keycode(XK_Control_L), alt = x.keycode(XK_Alt_L), k = x.keycode(key);
    for (const xcb_keycode_t c : {control, alt, k}) xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (heldMs > 0) {
        x.flush();
        holdFor(heldMs);
    }
    for (const xcb_keycode_t c : {k, alt, control}) xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

// A key pressed with Control (and Shift) held, as a person presses it.
inline void withControl(X11Connection& x, quint32 key, bool shift = false) {
    const xcb_keycode_t control = x.keycode(XK_Control_L), sh = x.keycode(XK_Shift_L), k = x.keycode(key);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shift) xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, sh, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shift) xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, sh, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x.xcb(), XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

} // namespace assistantscreen

using namespace assistantscreen;
