// The panel for a user with the keyboard alone, end to end: the app's own start-up on a private
// X server with openbox, an xterm holding the keys first, every key sent through XTest on the
// real shortcuts, and the terminal read back to see that nothing meant for the panel reached it.
#include "VetraNative/AppAssistant/AssistantOnScreen.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Time/TimeState.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/Notes/Views/MarkdownView.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/BarButtons.h"
#include "VetraNative/Platform/KeyboardFocus.h"
#include "VetraNative/Shelf/Views/SitesTile.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/Time/TimeEngine.h"

namespace {

QString nameOf(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    return QString::fromLatin1(w->metaObject()->className());
}

class KeysOnlyOnScreen : public AssistantOnScreen {
protected:
    static QWidget* focused() { return QApplication::focusWidget(); }
    static TileFrame* cardOf(QWidget* w) {
        while (w && !qobject_cast<TileFrame*>(w)) w = w->parentWidget();
        return qobject_cast<TileFrame*>(w);
    }
    bool panelHasTheKeys() const {
        QWidget* f = focused();
        return x->activeWindow() == notchWindow() && f && f->window() == app->notchPanel();
    }
    // The panel's key, pressed while another window has the keys: the panel opens with them.
    void openByTheKey() {
        chord(*x, XK_space);
        const bool took = waitFor([&] {
            return island()->mode() == IslandMode::expanded && app->ctx().panelOpen() && panelHasTheKeys();
        }, 30000);
        if (!took) keepScreen(QStringLiteral("keys-open-missed"));
        ASSERT_TRUE(took) << "the panel's key left the keys out of the panel: they are on " << nameOf(focused()).toStdString()
                          << (x->activeWindow() == notchWindow() ? ", the panel active" : ", the panel not active");
        holdFor(400); // the panel settles
    }
    // Control+Tab from card to card until the tile's card is the tab, the keys on it.
    void reachByKeys(const QString& id) {
        for (int n = 0; n < 40 && app->ctx().activeTab() != id; ++n) {
            const QString was = app->ctx().activeTab();
            withControl(*x, XK_Tab);
            ASSERT_TRUE(waitFor([&] { return app->ctx().activeTab() != was; }, 5000))
                << "Control+Tab moved to no other card from " << was.toStdString();
        }
        ASSERT_EQ(app->ctx().activeTab(), id);
        ASSERT_TRUE(waitFor([&] {
            TileFrame* card = cardOf(focused());
            return card && card->tile().spec().id == id && panelHasTheKeys();
        }, 5000)) << "the keys are not on the " << id.toStdString() << " card but on " << nameOf(focused()).toStdString();
        holdFor(500); // the rail's glide ends
    }
    // Tab until the focused widget is one `is` names; false when Tab never got there.
    bool tabTo(const std::function<bool(QWidget*)>& is, int most = 30) {
        walked_.clear();
        for (int n = 0; n < most; ++n) {
            if (focused() && is(focused())) return true;
            QWidget* was = focused();
            walked_ << nameOf(was);
            test::type(*x, XK_Tab);
            waitFor([&] { return focused() != was; }, 3000);
            holdFor(80);
        }
        return focused() && is(focused());
    }
    // The stops the last tabTo walked through, for its failure's message.
    QStringList walked_;
    std::string walked() const { return walked_.join(QStringLiteral(", ")).toStdString(); }
    static std::function<bool(QWidget*)> button(const QString& words) {
        return [words](QWidget* w) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            return b && (b->text() == words || b->accessibleName() == words);
        };
    }
    // The terminal made active as the window manager's switcher makes it, with no click. A busy
    // window manager may pass over one request, so it is asked again every half second while
    // waiting, as a user presses the switcher again.
    static bool activate(test::OtherTerminal& term) {
        if (!term.window) return false;
        X11KeyboardFocus focus(X11Connection::shared());
        focus.activate(*term.window, 0);
        QElapsedTimer asked;
        asked.start();
        return waitFor(
            [&] {
                if (term.hasKeys()) return true;
                if (asked.elapsed() > 500) {
                    focus.activate(*term.window, 0);
                    asked.restart();
                }
                return false;
            },
            10000);
    }
};

} // namespace

// The panel's key, Control+Alt+Space, with an xterm holding the keys: the panel opens with the
// keys on the card in view; Tab and letters land in the panel. Then Time, Notes, Music, Weather
// and Sites are each reached by Control+Tab and used by Tab, the arrows, Return and Escape
// alone: an alarm set with its hour stepped up, a note captured and opened, the song sheet
// opened and closed, a city typed and the search closed by its button, a site pinned; then
// Control+Shift+Tab goes back a card. Nothing of it reaches the terminal, and the Escape rule
// gives the keys back.
TEST_F(KeysOnlyOnScreen, ThePanelsKeyGivesThePanelTheKeysAndEachTileWorksByThemAlone) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    ASSERT_TRUE(term.takeKeys());
    ASSERT_NO_FATAL_FAILURE(openByTheKey());
    EXPECT_NE(cardOf(focused()), nullptr) << "the keys are on no card: " << nameOf(focused()).toStdString();
    keepScreen(QStringLiteral("keys-only-opened-") + look());
    test::type(*x, XK_Tab);
    holdFor(300);
    EXPECT_TRUE(panelHasTheKeys()) << "Tab took the keys out of the panel";
    typeText(*x, QStringLiteral("abc"));
    holdFor(300);
    EXPECT_TRUE(panelHasTheKeys());
    EXPECT_EQ(term.text(), QString()) << "keys meant for the panel reached the terminal";

    {
        SCOPED_TRACE("time");
        ASSERT_NO_FATAL_FAILURE(reachByKeys(QStringLiteral("time")));
        TimeEngine& engine = *app->services()->time();
        ASSERT_TRUE(tabTo([](QWidget* w) { return qobject_cast<SegmentedPills*>(w) != nullptr; })) << "Tab reaches no mode picker";
        for (int n = 0; n < 4 && engine.state().mode != TimeState::Mode::alarm; ++n) {
            test::type(*x, XK_Right);
            holdFor(200);
        }
        ASSERT_EQ(engine.state().mode, TimeState::Mode::alarm) << "Right never picked the alarms";
        const qsizetype alarms = engine.state().alarms.size();
        ASSERT_TRUE(tabTo(button(QStringLiteral("New alarm")))) << "Tab reaches no New alarm: " << nameOf(focused()).toStdString();
        test::type(*x, XK_Return);
        QWidget* hour = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QWidget* w : app->panelView()->findChildren<QWidget*>())
                if (w->accessibleName() == QLatin1String("Hour") && w->isVisible()) hour = w;
            return hour != nullptr;
        }, 5000)) << "Return on New alarm opened no editor";
        holdFor(400);
        ASSERT_TRUE(tabTo([&](QWidget* w) { return w == hour; })) << "Tab never reaches the hour: " << nameOf(focused()).toStdString();
        const QString was = hour->accessibleDescription();
        test::type(*x, XK_Up);
        ASSERT_TRUE(waitFor([&] { return hour->accessibleDescription() != was; }, 3000)) << "Up left the hour at " << was.toStdString();
        ASSERT_TRUE(tabTo(button(QStringLiteral("Set alarm")))) << "Tab reaches no Set alarm, only " << walked();
        test::type(*x, XK_Return);
        ASSERT_TRUE(waitFor([&] { return engine.state().alarms.size() == alarms + 1; }, 5000)) << "Return on Set alarm set none";
        EXPECT_EQ(engine.state().alarms.back().hour, 8) << "the alarm is not at the hour stepped to";
    }
    {
        SCOPED_TRACE("notes");
        ASSERT_NO_FATAL_FAILURE(reachByKeys(QStringLiteral("notes")));
        NotesController& notes = *app->services()->notes();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(focused())) << "the Notes card gave its keys to " << nameOf(focused()).toStdString();
        typeText(*x, QStringLiteral("buy milk"));
        test::type(*x, XK_Return);
        ASSERT_TRUE(waitFor([&] {
            for (const NoteRow& row : notes.visibleRows())
                if (row.title == QLatin1String("buy milk")) return true;
            return false;
        }, 5000)) << "Return in the field captured no note";
        test::type(*x, XK_Down);
        ASSERT_TRUE(waitFor([&] { return notes.focusedKey().has_value(); }, 3000)) << "Down marked no row";
        test::type(*x, XK_Return);
        ASSERT_TRUE(waitFor([&] { return notes.open().has_value(); }, 5000)) << "Return on the marked row opened nothing";
        test::type(*x, XK_Escape);
        ASSERT_TRUE(waitFor([&] { return !notes.open(); }, 5000)) << "Escape left the note open";
        EXPECT_TRUE(panelHasTheKeys()) << "closing the note gave the keys away";
    }
    {
        SCOPED_TRACE("music");
        ASSERT_NO_FATAL_FAILURE(reachByKeys(QStringLiteral("music")));
        MusicBody* music = app->panelView()->findChildren<MusicBody*>().value(0);
        ASSERT_TRUE(music);
        test::type(*x, XK_Return);
        ASSERT_TRUE(waitFor([&] {
            QWidget* sheet = music->sheetView();
            return sheet && sheet->isVisible() && focused() && sheet->isAncestorOf(focused());
        }, 5000)) << "Return on the card opened no sheet with the keys: they are on " << nameOf(focused()).toStdString();
        keepScreen(QStringLiteral("keys-only-music-sheet-") + look());
        for (int n = 0; n < 3 && music->sheetView(); ++n) {
            test::type(*x, XK_Escape);
            waitFor([&] { return !music->sheetView(); }, 2000);
        }
        EXPECT_EQ(music->sheetView(), nullptr) << "Escape left the sheet open";
    }
    {
        SCOPED_TRACE("weather");
        ASSERT_NO_FATAL_FAILURE(reachByKeys(QStringLiteral("weather")));
        TileFrame* card = cardOf(focused());
        auto* weather = dynamic_cast<WeatherTile*>(&card->tile());
        ASSERT_TRUE(weather);
        ASSERT_TRUE(tabTo([](QWidget* w) { return button(QStringLiteral("Type a city"))(w) || button(QStringLiteral("Change place"))(w); }))
            << "Tab reaches no way to a city";
        test::type(*x, XK_Return);
        ASSERT_TRUE(waitFor([&] { return weather->editing() && qobject_cast<QLineEdit*>(focused()); }, 5000))
            << "Return opened no city field with the keys";
        typeText(*x, QStringLiteral("oslo"));
        ASSERT_TRUE(waitFor([&] { return weather->query() == QLatin1String("oslo"); }, 3000));
        ASSERT_TRUE(tabTo(button(QStringLiteral("Back to the forecast")))) << "Tab reaches no close";
        test::type(*x, XK_Return);
        EXPECT_TRUE(waitFor([&] { return !weather->editing(); }, 5000)) << "Return on the close left the search open";
    }
    {
        SCOPED_TRACE("sites");
        ASSERT_NO_FATAL_FAILURE(reachByKeys(QStringLiteral("sites")));
        SitesBody* sites = app->panelView()->findChildren<SitesBody*>().value(0);
        ASSERT_TRUE(sites);
        const qsizetype pinned = sites->siteSlots().size();
        ASSERT_TRUE(tabTo([&](QWidget* w) { return w == sites->pinButton(); })) << "Tab reaches no plus";
        test::type(*x, XK_Return);
        QLineEdit* address = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && qobject_cast<PopoverCard*>(top))
                    for (QLineEdit* l : top->findChildren<QLineEdit*>()) address = l;
            return address && address->hasFocus();
        }, 10000)) << "Return on the plus opened no form with the keys: " << (address ? "a form, " : "no form, ")
                   << "the keys on " << nameOf(focused()).toStdString();
        typeText(*x, QStringLiteral("example"));
        test::type(*x, XK_period);
        typeText(*x, QStringLiteral("org"));
        test::type(*x, XK_Return);
        EXPECT_TRUE(waitFor([&] { return sites->siteSlots().size() == pinned + 1; }, 5000)) << "Return in the form pinned nothing";
    }
    // Control+Shift+Tab goes back a card, Control+Tab forth again, the keys going along.
    ASSERT_TRUE(waitFor([&] { return panelHasTheKeys(); }, 5000)) << "the pin form kept the keys";
    withControl(*x, XK_Tab, true);
    ASSERT_TRUE(waitFor([&] { return app->ctx().activeTab() != QLatin1String("sites"); }, 5000)) << "Control+Shift+Tab moved nowhere";
    ASSERT_TRUE(waitFor([&] { TileFrame* c = cardOf(focused()); return c && c->tile().spec().id == app->ctx().activeTab(); }, 5000))
        << "the keys stayed behind: " << nameOf(focused()).toStdString();
    withControl(*x, XK_Tab);
    EXPECT_TRUE(waitFor([&] { return app->ctx().activeTab() == QLatin1String("sites"); }, 5000))
        << "Control+Tab did not come back to Sites but went to " << app->ctx().activeTab().toStdString();
    holdFor(300);
    EXPECT_EQ(term.text(), QString()) << "keys meant for the panel reached the terminal";
    EXPECT_FALSE(term.hasKeys());
    // The Escape rule gives them back.
    for (int n = 0; n < 4 && !term.hasKeys(); ++n) {
        test::type(*x, XK_Escape);
        waitFor([&] { return term.hasKeys(); }, 2000);
    }
    EXPECT_TRUE(term.hasKeys()) << "Escape never gave the keys back";
}

// A panel opened by the pointer resting on the pill takes no keys: what is typed goes on to the
// terminal that has them.
TEST_F(KeysOnlyOnScreen, AHoverOpenedPanelLeavesTheKeysWhereTheyAre) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    ASSERT_TRUE(term.takeKeys());
    ASSERT_NO_FATAL_FAILURE(openByHover());
    typeText(*x, QStringLiteral("ok"));
    EXPECT_TRUE(waitFor([&] { return term.text().endsWith(QLatin1String("ok")); }, 5000))
        << "the terminal read \"" << term.text().toStdString() << "\"";
    EXPECT_TRUE(term.hasKeys());
}

// The Music sheet's search turns itself off halfway through what the user types (the player
// it asks for cannot load here): the keys stay in the panel, with the next control of the card,
// and nothing typed reaches the terminal below.
TEST_F(KeysOnlyOnScreen, AFieldThatTurnsOffUnderTheKeysKeepsThemInThePanel) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    ASSERT_TRUE(term.takeKeys());
    ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("music")));
    MusicBody* music = nullptr;
    ASSERT_TRUE(waitFor([&] { return (music = app->panelView()->findChildren<MusicBody*>().value(0)) && music->isVisible(); }, 5000));
    holdFor(500); // the rail's glide ends
    std::optional<QPoint> search;
    for (int y = 0; y < music->height() && !search; y += 3)
        for (int x0 = 0; x0 < music->width() && !search; x0 += 3)
            if (music->hitAt(QPointF(x0, y)) == MusicBody::Hit::search) search = QPoint(x0 + 4, y + 4);
    ASSERT_TRUE(search) << "the card shows no search";
    MusicService& m = *app->services()->music();
    ASSERT_NE(m.yt(), MusicService::Yt::offline) << "the field is off before the typing starts";
    test::click(*x, music->mapToGlobal(*search));
    ASSERT_TRUE(waitFor([&] { return panelHasTheKeys(); }, 5000)) << "the search did not take the keys";
    // Typed at once, as the field turns off under it.
    typeText(*x, QStringLiteral("echo leak"));
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return m.yt() == MusicService::Yt::offline; }, 20000)) << "the player did not fail";
    typeText(*x, QStringLiteral(" more"));
    holdFor(800);
    keepScreen(QStringLiteral("field-off-under-keys-") + look());
    EXPECT_EQ(term.text(), QString()) << "typing meant for the search reached the terminal";
    EXPECT_EQ(x->activeWindow(), notchWindow()) << "the keys left the panel";
    EXPECT_TRUE(cardOf(focused())) << "the keys went to " << nameOf(focused()).toStdString() << ", on no card";
}

// The talk key pressed straight after the terminal became active (the panel open, a reply
// showing, the box holding the keys): the box takes them back, and what is typed next lands
// there and not in the terminal; Return on the Send button, reached by Tab, sends it.
TEST_F(KeysOnlyOnScreen, TheTalkKeyRightAfterAnotherWindowBecameActiveTakesTheKeys) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    model.words = QStringLiteral("Noted.");
    launch();
    VoiceController& voice = *app->services()->voice();
    openTheAssistantsBox();
    typeText(*x, QStringLiteral("hello"));
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return voice.reply() == model.words && !voice.busy(); }, 20000)) << "no reply";
    ASSERT_TRUE(boxTakesKeys());
    for (int round = 0; round < 4; ++round) {
        // Tapped, and held a moment as a talk key is: held past the toolkit's wait for the
        // keys to come back, the panel's window is called inactive under the box while the
        // key is still down, before the box has asked for the keys.
        const bool held = round % 2 == 1;
        SCOPED_TRACE(held ? "held" : "tapped");
        SCOPED_TRACE(round);
        // The key the moment the server has made the terminal active, while the toolkit still
        // counts the panel's window active.
        ASSERT_TRUE(activate(term)) << "the terminal was not made active";
        chord(*x, XK_m, held ? 800 : 0);
        ASSERT_TRUE(waitFor([&] { return x->activeWindow() == notchWindow(); }, 10000))
            << "the talk key left the keys with " << (term.hasKeys() ? "the terminal" : "another window");
        ASSERT_TRUE(boxTakesKeys()) << "the talk key left the keys with " << (term.hasKeys() ? "the terminal" : "another window");
        const QString words = QStringLiteral("round %1").arg(round);
        voice.setHeard(QString());
        typeText(*x, words);
        EXPECT_TRUE(waitFor([&] { return voice.heard() == words; }, 5000)) << "the box reads " << voice.heard().toStdString();
        EXPECT_EQ(term.text(), QString()) << "a key meant for the box reached the terminal";
    }
    // Tab onto Send, and Return on it sends what the box holds.
    ASSERT_TRUE(tabTo(button(QStringLiteral("Send")))) << "Tab never reaches Send, only " << walked();
    test::type(*x, XK_Return);
    EXPECT_TRUE(waitFor([&] { return model.userTexts.contains(QStringLiteral("round 3")) && !voice.busy(); }, 20000))
        << "Return on Send sent nothing: the model heard " << model.userTexts.join(u'|').toStdString();
}

// A save conflict answered by the keys alone: the keys are on "Show theirs", where Return
// shows their version at least three lines high, keeps the user's own text on screen in the
// message box, and leaves the keys on the answers, where Return saves the user's as a copy.
TEST_F(KeysOnlyOnScreen, ShowTheirsByTheKeysKeepsBothTextsInReachAndTheKeysOnTheAnswers) {
    NotesBody* body = nullptr;
    QString notePath;
    ASSERT_NO_FATAL_FAILURE(openThePlanNote(body, notePath));
    NotesController& notes = *app->services()->notes();
    QString mine;
    ASSERT_NO_FATAL_FAILURE(editIntoAConflict(body, notePath, mine));
    // The editor keeps the keys with the conflict; Escape moves them to the answers.
    test::type(*x, XK_Escape);
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("Show theirs"))(focused()) && panelHasTheKeys(); }, 5000))
        << "the keys are not on Show theirs but on " << nameOf(focused()).toStdString();
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return !notes.editing() && notes.open() && notes.open()->body.contains(QLatin1String("theirs")); }, 5000))
        << "Return on Show theirs showed nothing";
    holdFor(800); // the box and the reader settle
    keepScreen(QStringLiteral("keys-show-theirs-") + look());
    // Their version: the reader's view shows three lines or more.
    MarkdownView* reader = body->detail()->reader();
    ASSERT_TRUE(reader);
    QAbstractScrollArea* view = nullptr;
    for (QWidget* w = reader->parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<QAbstractScrollArea*>(w);
    ASSERT_TRUE(view);
    const double line = QFontMetricsF(Theme::font(Theme::Face::text, 13, 400)).lineSpacing();
    EXPECT_GE(shownPart(view->viewport()).height(), 3 * line) << "their version shows in " << shownPart(view->viewport()).height()
                                                              << " points";
    // The user's own text, on screen in the message box.
    QLabel* kept = body->detail()->findChild<QLabel*>(QStringLiteral("vetra-note-mine"));
    ASSERT_TRUE(kept) << "the user's text is shown nowhere";
    EXPECT_EQ(kept->text(), mine);
    // The keys on the answers.
    EXPECT_TRUE(button(QStringLiteral("Save mine as a copy"))(focused()) && panelHasTheKeys())
        << "the keys went to " << nameOf(focused()).toStdString();
    // The wheel over the box brings the user's text into view, where the box is short.
    const QPoint over = focused()->mapToGlobal(focused()->rect().center());
    for (int turn = 0; turn < 12 && shownPart(kept).height() < 10; ++turn) {
        test::pointTo(*x, over);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
        holdFor(100);
    }
    EXPECT_TRUE(kept->isVisible() && shownPart(kept).height() >= 10) << "the user's text is out of reach";
    keepScreen(QStringLiteral("keys-show-theirs-mine-") + look());
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return !notes.message(); }, 5000)) << "Return on Save mine as a copy saved nothing";
    QString copied;
    ASSERT_NO_FATAL_FAILURE(readTheCopy(notePath, copied));
    EXPECT_TRUE(copied.contains(QStringLiteral(" my line"))) << copied.toStdString();
}


// The bar's round buttons by the keys, in the light look and the dark: the panel opened by its
// key on the bots screen, Tab walks onto the bar's timer, theme, gear, pin and close, each
// ringed on screen; Return on the pin keeps the panel open. Once the terminal is made active
// the ring goes from the screen and the kept-open panel holds the keys no more.
TEST_F(KeysOnlyOnScreen, TheBarsButtonsAreRingedByTabAndPressedByReturn) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    for (const ThemePref theme : {ThemePref::light, ThemePref::dark}) {
        SCOPED_TRACE(theme == ThemePref::dark ? "dark" : "light");
        ThemeController::shared().choose(theme);
        ASSERT_TRUE(term.takeKeys());
        // The bots screen, picked by a click on its segment; folded again by the key.
        test::click(*x, pill());
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 10000));
        ScreenToggle* toggle = nullptr;
        ASSERT_TRUE(waitFor([&] {
            toggle = app->panelView()->bar()->toggle();
            return toggle && toggle->isVisible() && !island()->isMoving();
        }, 10000));
        const QList<QRectF> segments = toggle->segmentRects();
        const qsizetype at = PanelScreens::allCases().indexOf(PanelScreen::bots);
        ASSERT_LT(at, segments.size());
        test::click(*x, toggle->mapToGlobal(segments[at].center().toPoint()));
        ASSERT_TRUE(waitFor([&] { return app->ctx().screen().screen == PanelScreen::bots; }, 5000));
        holdFor(500);
        chord(*x, XK_space);
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed; }, 5000));
        ASSERT_TRUE(term.takeKeys());
        ASSERT_NO_FATAL_FAILURE(openByTheKey());
        ControlBar* bar = app->panelView()->bar();
        const QRect barOnScreen(bar->mapToGlobal(QPoint()), bar->size());
        struct Stop {
            PanelIcon::Kind icon;
            const char* name;
        };
        const QList<Stop> stops = {{PanelIcon::Kind::focus, "timer"},
                                   {PanelIcon::Kind::theme, "theme"},
                                   {PanelIcon::Kind::setup, "gear"},
                                   {PanelIcon::Kind::pin, "pin"},
                                   {PanelIcon::Kind::close, "close"}};
        for (const Stop& stop : stops) {
            SCOPED_TRACE(stop.name);
            RoundButton* b = bar->button(stop.icon);
            ASSERT_TRUE(b);
            const QImage quiet = test::settledFramebuffer(barOnScreen);
            ASSERT_TRUE(tabTo([&](QWidget* w) { return w == b; })) << "Tab never reaches it, only " << walked();
            const QImage ringed = test::settledFramebuffer(barOnScreen);
            EXPECT_EQ(FocusRing::ringed(), b);
            EXPECT_GT(changedIn(ringBand(b).translated(-barOnScreen.topLeft()), quiet, ringed), 40) << "no ring on screen";
        }
        keepScreen(QStringLiteral("keys-bar-ring-") + look());
        RoundButton* pin = bar->button(PanelIcon::Kind::pin);
        ASSERT_TRUE(tabTo([&](QWidget* w) { return w == pin; }));
        test::type(*x, XK_Return);
        ASSERT_TRUE(waitFor([&] { return app->panelModel()->pinned(); }, 5000)) << "Return on the pin kept nothing open";
        // The keys go to the terminal, the panel stays open: the ring goes from the screen.
        const QRegion band = ringBand(pin).translated(-barOnScreen.topLeft());
        const QImage withRing = test::settledFramebuffer(barOnScreen);
        ASSERT_TRUE(activate(term)) << "the terminal was not made active";
        ASSERT_TRUE(waitFor([&] { return FocusRing::ringed() == nullptr; }, 5000)) << "the ring stays with the keys gone";
        const QImage without = test::settledFramebuffer(barOnScreen);
        EXPECT_GT(changedIn(band, withRing, without), 40) << "the ring is still drawn on screen";
        EXPECT_EQ(island()->mode(), IslandMode::expanded);
        // The panel kept open no longer holds the keys: a click on its empty ground leaves
        // them with the terminal.
        const QWidget* view = app->panelView();
        test::click(*x, view->mapToGlobal(QPoint(view->width() * 3 / 4, view->height() / 2)));
        holdFor(800); // where an activation would land
        EXPECT_TRUE(term.hasKeys()) << "a click on the kept-open panel took the keys from the terminal";
        // Unpinned by a click, folded by the key.
        test::click(*x, pin->mapToGlobal(pin->rect().center()));
        ASSERT_TRUE(waitFor([&] { return !app->panelModel()->pinned(); }, 5000));
        chord(*x, XK_space);
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed; }, 5000));
        // Back on the workspace for the next look.
        app->ctx().setScreen({PanelScreen::workspace, std::nullopt});
        holdFor(400);
    }
}
