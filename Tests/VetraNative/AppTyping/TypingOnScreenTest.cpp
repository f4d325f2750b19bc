// The panel for a user who types and reads, end to end: the app's own start-up on a private X
// server with openbox, an xterm holding the keys first, the pointer and keys sent through
// XTest on the real shortcuts, rail and tabs, and what the screen shows read back from the
// root window's framebuffer.
#include "VetraNative/AppAssistant/AssistantOnScreen.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/MusicBus/FakeMprisPlayer.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shelf/Views/SitesTile.h"
#include "VetraNative/Panel/Agents/AgentCard.h"
#include "VetraNative/Panel/Tiles/BarButtons.h"
#include "VetraNative/Platform/KeyboardFocus.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Day/Views/RemindersTile.h"
#include "VetraNative/Panel/Kit/Field.h"

#include <QDBusConnectionInterface>
#include <QPointer>
#include <csignal>



#include <QToolTip>

namespace {

class TypingOnScreen : public AssistantOnScreen {
protected:
    // The bar's screen toggle, and a click on its segment of `screen`, as a user picks it.
    void pickScreen(PanelScreen screen) {
        ScreenToggle* toggle = nullptr;
        ASSERT_TRUE(waitFor([&] {
            toggle = app->panelView()->bar()->toggle();
            return toggle && toggle->isVisible() && !island()->isMoving();
        }, 10000)) << "the bar's screen toggle is not on screen";
        const QList<QRectF> segments = toggle->segmentRects();
        const qsizetype at = PanelScreens::allCases().indexOf(screen);
        ASSERT_LT(at, segments.size()) << "the toggle shows no segment for the screen";
        test::click(*x, toggle->mapToGlobal(segments[at].center().toPoint()));
        ASSERT_TRUE(waitFor([&] { return app->ctx().screen().screen == screen; }, 5000)) << "the segment's click";
        holdFor(500); // the screens' slide ends
    }
    // The panel opened with a click on the pill, on the workspace.
    void openPanel() {
        test::click(*x, pill());
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 10000));
        holdFor(400);
    }
    // The first agent card on screen, clicked: its session's page opens.
    void openASession() {
        ASSERT_NO_FATAL_FAILURE(pickScreen(PanelScreen::agents));
        AgentCard* card = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (AgentCard* c : app->panelView()->findChildren<AgentCard*>())
                if (c->isVisible() && QApplication::widgetAt(c->mapToGlobal(c->rect().center())) &&
                    c->isAncestorOf(QApplication::widgetAt(c->mapToGlobal(c->rect().center()))))
                    card = c;
            return card != nullptr;
        }, 10000)) << "no agent card on screen";
        test::click(*x, card->mapToGlobal(card->rect().center()));
        ASSERT_TRUE(waitFor([&] { return app->panelModel()->selected().has_value(); }, 5000)) << "the card's click opens its page";
        holdFor(500);
    }
    // The Sites card, reached by its tab chip, with its plus on screen.
    void openTheSitesCard(SitesBody*& sites) {
        ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("sites")));
        holdFor(600); // the rail's glide ends
        ASSERT_TRUE(waitFor([&] {
            sites = app->panelView()->findChildren<SitesBody*>().value(0);
            return sites && sites->pinButton()->isVisible();
        }, 5000)) << "the Sites card is not on screen";
    }
    // The Music card's sheet, opened with its list button.
    void openTheMusicSheet() {
        ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("music")));
        MusicBody* music = nullptr;
        ASSERT_TRUE(waitFor([&] {
            music = app->panelView()->findChildren<MusicBody*>().value(0);
            return music && music->isVisible();
        }, 5000));
        holdFor(500); // the rail's glide ends
        std::optional<QPoint> list;
        for (int y = 0; y < music->height() && !list; y += 3)
            for (int x0 = 0; x0 < music->width() && !list; x0 += 3)
                if (music->hitAt(QPointF(x0, y)) == MusicBody::Hit::list) list = QPoint(x0 + 6, y + 6);
        ASSERT_TRUE(list) << "the card shows no list button";
        test::click(*x, music->mapToGlobal(*list));
        ASSERT_TRUE(waitFor([&] { return music->sheetView() && music->sheetView()->isVisible(); }, 5000)) << "the sheet opens";
        holdFor(500);
    }
};

} // namespace

// The talk key, Control+Alt+M, from every screen the open panel can show, an xterm holding the
// keys: the assistant's box comes into view with the keys, what is typed next lands there and
// not in the terminal, and Return sends it to the model's stand-in.
TEST_F(TypingOnScreen, TheTalkKeyFromEveryScreenGivesTheBoxWhatIsTypedNext) {
    ScopedEnv sessions{"VETRA_FAKE_SESSIONS", QByteArray("3")};
    Env::resetForTesting();
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    model.words = QStringLiteral("Noted.");
    launch();
    VoiceController& voice = *app->services()->voice();
    struct Screen {
        const char* name;
        std::function<void()> reach;
        QString words;
    };
    const QList<Screen> screens = {
        {"the agents", [this] { pickScreen(PanelScreen::agents); }, QStringLiteral("from the agents")},
        {"the bots", [this] { pickScreen(PanelScreen::bots); }, QStringLiteral("from the bots")},
        {"a sessions page", [this] { openASession(); }, QStringLiteral("from a session")},
        {"the music sheet", [this] { openTheMusicSheet(); }, QStringLiteral("from the sheet")},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        ASSERT_TRUE(term.takeKeys()) << "the terminal has the keys first";
        ASSERT_NO_FATAL_FAILURE(openPanel());
        ASSERT_NO_FATAL_FAILURE(screen.reach());
        EXPECT_TRUE(term.hasKeys()) << "reaching the screen took the keys";
        chord(*x, XK_m);
        const bool took = boxTakesKeys();
        if (!took) keepScreen(QStringLiteral("talk-key-missed-") + QString::fromLatin1(screen.name).replace(u' ', u'-'));
        ASSERT_TRUE(took) << "the talk key left the box out of view or without the keys, on screen "
                          << int(app->ctx().screen().screen) << ", the keys in "
                          << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                          << ", the box " << (assistantBody() && assistantBody()->field() ? "made" : "not made")
                          << (assistantBox() ? " and on screen" : " out of sight")
                          << (x->activeWindow() == notchWindow() ? ", panel active" : ", panel not active");
        EXPECT_EQ(app->ctx().screen().screen, PanelScreen::workspace);
        keepScreen(QStringLiteral("talk-key-from-") + QString::fromLatin1(screen.name).replace(u' ', u'-') + u'-' + look());
        typeText(*x, screen.words);
        ASSERT_TRUE(waitFor([&] { return voice.heard() == screen.words; }, 5000)) << "the box reads " << voice.heard().toStdString();
        test::type(*x, XK_Return);
        EXPECT_TRUE(waitFor([&] { return model.userTexts.contains(screen.words) && !voice.busy(); }, 20000))
            << "the model's stand-in heard " << model.userTexts.join(u'|').toStdString();
        EXPECT_EQ(term.text(), QString()) << "a key meant for the box reached the terminal";
        // The open-or-close key folds the panel for the next screen.
        chord(*x, XK_space);
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed; }, 5000));
    }
}

// A reply far longer than the card, read by the keys alone: from the box Page Down reads it to
// its last line, where the scroll ends (no blank after it); Page Up reads back; Tab reaches the
// reply itself, ringed, where the arrows move it. The reader's place stays where it is when the
// tile draws itself again as the assistant's face settles, and a reply the keys read keeps them
// when it does.
TEST_F(TypingOnScreen, ALongReplyIsReadToItsEndByTheKeys) {
    QStringList sentences;
    for (int i = 1; i <= 30; ++i) sentences << QStringLiteral("Line %1 of the answer says a little more about the day.").arg(i);
    model.words = sentences.join(u' ') + QStringLiteral(" The end.");
    launch();
    openTheAssistantsBox();
    typeText(*x, QStringLiteral("tell me everything"));
    test::type(*x, XK_Return);
    VoiceController& voice = *app->services()->voice();
    ASSERT_TRUE(waitFor([&] { return voice.reply() == model.words && !voice.busy(); }, 20000)) << "no reply";
    // The tile draws itself anew whenever the assistant's word or face changes, the list and
    // its reply with it: each is looked up afresh wherever it is read.
    const auto theLog = [&]() -> QScrollArea* {
        VetraBody* body = assistantBody();
        return body ? body->findChild<QScrollArea*>(QStringLiteral("vetraLog")) : nullptr;
    };
    const auto theReply = [&]() -> QWidget* {
        QScrollArea* log = theLog();
        return log && log->widget() ? log->widget()->findChild<QWidget*>(QStringLiteral("vetra-swap:reply")) : nullptr;
    };
    const auto bar = [&] { return theLog()->verticalScrollBar(); };
    ASSERT_TRUE(waitFor([&] { return theReply() && theReply()->isVisible(); }, 5000)) << "the reply is not shown";
    holdFor(2500); // the face's celebration ends and the tile draws itself again
    ASSERT_TRUE(theLog() && theReply());
    keepScreen(QStringLiteral("long-reply-start-") + look());
    ASSERT_TRUE(assistantBox() && assistantBox()->hasFocus()) << "the box lost the keys with the reply: they are in " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << (assistantBox() ? "" : ", the box out of sight");
    ASSERT_GT(bar()->maximum(), 0) << "the reply fits the card; the case shows nothing";
    // The scroll ends at the text: what lies past the reply's last line is the list's margin.
    const int tail = theLog()->widget()->height() - theReply()->geometry().bottom();
    EXPECT_LE(tail, 24) << "the list runs on " << tail << " points past the reply";
    const auto lastLineShown = [&] {
        QWidget* reply = theReply();
        if (!reply) return false;
        const QRect shown = reply->visibleRegion().boundingRect();
        return !shown.isEmpty() && shown.bottom() >= reply->rect().bottom() - 2;
    };
    // Page Down from the box, a page a press, to the end.
    int presses = 0;
    while (!lastLineShown() && presses < 40) {
        const int was = bar()->value();
        test::type(*x, XK_Next);
        ++presses;
        ASSERT_TRUE(waitFor([&] { return theLog() && bar()->value() != was; }, 3000)) << "Page Down moved nothing after " << presses;
    }
    EXPECT_TRUE(lastLineShown()) << "Page Down never reached the reply's last line";
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_LE(presses, 2 + theReply()->height() / std::max(1, theLog()->viewport()->height())) << "a press moved less than a page";
    EXPECT_TRUE(assistantBox()->hasFocus()) << "reading took the keys from the box";
    keepScreen(QStringLiteral("long-reply-end-") + look());
    // Another Page Down goes nowhere past the end.
    test::type(*x, XK_Next);
    holdFor(300);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    test::type(*x, XK_Prior);
    ASSERT_TRUE(waitFor([&] { return theLog() && bar()->value() < bar()->maximum(); }, 3000)) << "Page Up read nothing back";
    const int place = bar()->value();
    // The tile draws itself again (the assistant's word changes): the place stays.
    QPointer<QScrollArea> drawn = theLog();
    voice.setHeard(QStringLiteral("tell me everything again"));
    ASSERT_TRUE(waitFor([&] { return theLog() && theLog() != drawn.data() && theLog()->isVisible(); }, 5000))
        << "the tile did not draw itself again";
    holdFor(600);
    ASSERT_TRUE(theLog());
    EXPECT_EQ(bar()->value(), place) << "the reader's place went with the tile's redraw";
    // Tab from the box onto the reply: ringed; the arrows move it.
    for (int tab = 0; tab < 6 && QApplication::focusWidget() != theLog(); ++tab) {
        // Each press waits for the keys to move on: a press typed before the last one landed
        // would step past the reply on a loaded machine.
        const QWidget* was = QApplication::focusWidget();
        test::type(*x, XK_Tab);
        waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != was; }, 5000);
        holdFor(150);
    }
    ASSERT_EQ(QApplication::focusWidget(), theLog()) << "Tab never reached the reply";
    EXPECT_EQ(FocusRing::ringed(), theLog()) << "the reply has the keys without a ring";
    keepScreen(QStringLiteral("long-reply-ringed-") + look());
    // The tile draws itself again while the reply is read by the keys: the list drawn anew
    // keeps them, and its ring.
    drawn = theLog();
    voice.setHeard(QStringLiteral("tell me everything once more"));
    ASSERT_TRUE(waitFor([&] { return theLog() && theLog() != drawn.data() && theLog()->isVisible(); }, 5000))
        << "the tile did not draw itself again";
    holdFor(300);
    ASSERT_TRUE(theLog());
    EXPECT_EQ(QApplication::focusWidget(), theLog()) << "the keys left the reply with the tile's redraw";
    EXPECT_EQ(FocusRing::ringed(), theLog()) << "the ring left the reply with the tile's redraw";
    keepScreen(QStringLiteral("long-reply-redrawn-") + look());
    const int before = bar()->value();
    test::type(*x, XK_Down);
    EXPECT_TRUE(waitFor([&] { return theLog() && bar()->value() > before; }, 3000)) << "Down moved nothing";
    EXPECT_EQ(other->keys, 0) << "keys reached the window that had them before the panel";
}


// A control of the assistant's card that the keys reached keeps them when the card draws
// itself again, as a reminder falling due makes it do while someone tabs through it: after a
// reply, Send, Tab from the box, and Clear, Shift+Tab from it. The control drawn anew holds
// the keys and shows the ring on the screen, and the next Tab goes on from there. Send pressed
// with Space is drawn off while its request runs: the keys go back to the box, not to nothing
// (nor, through the panel's keyboard let go, to the window beneath).
TEST_F(TypingOnScreen, AControlTheKeysReachedKeepsThemWhenTheCardDrawsItselfAgain) {
    model.words = QStringLiteral("Noted.");
    launch();
    openTheAssistantsBox();
    typeText(*x, QStringLiteral("hello"));
    test::type(*x, XK_Return);
    VoiceController& voice = *app->services()->voice();
    ASSERT_TRUE(waitFor([&] { return voice.reply() == model.words && !voice.busy(); }, 20000)) << "no reply";
    holdFor(2500); // the face's celebration ends and the card draws itself again
    VetraTile* tile = nullptr;
    for (TileFrame* frame : app->panelView()->findChildren<TileFrame*>())
        if (auto* t = dynamic_cast<VetraTile*>(&frame->tile())) tile = t;
    ASSERT_NE(tile, nullptr);
    const auto controlNamed = [&](const QString& name) -> QAbstractButton* {
        VetraBody* body = assistantBody();
        if (!body) return nullptr;
        for (QAbstractButton* b : body->findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisible()) return b;
        return nullptr;
    };
    struct Case {
        const char* control;
        QList<quint32> keys;
    };
    const QList<Case> cases = {{"Send", {XK_Tab}}, {"Clear", {XK_Shift_L, XK_Tab}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const QString name = QString::fromLatin1(c.control);
        // Into the box, then the keys to the control, a press at a time.
        QLineEdit* box = assistantBox();
        ASSERT_NE(box, nullptr);
        test::click(*x, box->mapToGlobal(box->rect().center()));
        ASSERT_TRUE(waitFor([&] { return box->hasFocus() && x->activeWindow() == notchWindow(); }, 5000))
            << "a click into the box gives it the keys";
        ASSERT_NE(controlNamed(name), nullptr) << "the card shows no " << c.control;
        const QRect around = ringBand(controlNamed(name)).boundingRect();
        const QImage quiet = test::settledFramebuffer(around);
        // Looked up afresh at each press: the card may draw itself again on the way.
        for (int press = 0; press < 6 && QApplication::focusWidget() != controlNamed(name); ++press) {
            const QWidget* was = QApplication::focusWidget();
            test::chord(*x, c.keys);
            waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != was; }, 5000);
        }
        QAbstractButton* control = controlNamed(name);
        ASSERT_TRUE(control && QApplication::focusWidget() == control) << "the keys never reached " << c.control;
        ASSERT_TRUE(waitFor([&] { return FocusRing::ringed() == controlNamed(name); }, 5000))
            << c.control << " has the keys without a ring";
        control = controlNamed(name);
        keepScreen(QStringLiteral("keys-on-") + name + u'-' + look());
        // The card draws itself again: the control with it.
        QPointer<QAbstractButton> drawn = control;
        tile->refresh();
        ASSERT_TRUE(waitFor([&] { return !drawn && controlNamed(name); }, 5000)) << "the card did not draw itself again";
        QAbstractButton* now = controlNamed(name);
        ASSERT_NE(now, nullptr) << "the card shows no " << c.control << " once drawn again";
        EXPECT_EQ(QApplication::focusWidget(), now) << "the keys went with the old " << c.control << " to "
                                                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(FocusRing::ringed(), now) << "the ring went with the old " << c.control;
        // Where its ring shows is taken before the screen is read: the read runs the app, which
        // may draw the card again meanwhile and delete the control with its old self.
        const QRegion nowRing = ringBand(now).translated(-around.topLeft());
        EXPECT_GT(changedIn(nowRing, quiet, test::settledFramebuffer(around)), 40)
            << "the new " << c.control << " shows no ring";
        keepScreen(QStringLiteral("keys-kept-on-") + name + u'-' + look());
        // The keys go on from it.
        QWidget* from = QApplication::focusWidget();
        test::type(*x, XK_Tab);
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != from; }, 5000))
            << "Tab from the new " << c.control << " moved the keys nowhere";
    }
    // Space on Send sends what the box holds, and the card draws itself with Send off while
    // the request runs: the keys stay on the card, in its box, where what is typed next lands.
    QLineEdit* box = assistantBox();
    ASSERT_NE(box, nullptr);
    test::click(*x, box->mapToGlobal(box->rect().center()));
    ASSERT_TRUE(waitFor([&] { return box->hasFocus(); }, 5000));
    typeText(*x, QStringLiteral(" again"));
    // What goes is the box's words without the spaces round them.
    const QString asked = voice.heard().trimmed();
    ASSERT_FALSE(asked.isEmpty());
    for (int press = 0; press < 6 && QApplication::focusWidget() != controlNamed(QStringLiteral("Send")); ++press) {
        const QWidget* was = QApplication::focusWidget();
        test::type(*x, XK_Tab);
        waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != was; }, 5000);
    }
    ASSERT_EQ(QApplication::focusWidget(), controlNamed(QStringLiteral("Send"))) << "the keys never reached Send";
    test::type(*x, XK_space);
    ASSERT_TRUE(waitFor([&] { return model.userTexts.contains(asked) && !voice.busy(); }, 20000))
        << "Space on Send sent nothing: the model's stand-in heard " << model.userTexts.join(u'|').toStdString();
    EXPECT_TRUE(waitFor([&] { return assistantBox() && assistantBox()->hasFocus(); }, 5000))
        << "the keys went with the Send of the card drawn before to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    const QString before = voice.heard();
    typeText(*x, QStringLiteral("more"));
    EXPECT_TRUE(waitFor([&] { return voice.heard() == before + QStringLiteral("more"); }, 5000))
        << "the box reads " << voice.heard().toStdString();
    EXPECT_EQ(other->keys, 0) << "keys reached the window that had them before the panel";
}

// The reply case while the tool steps arrive one by one, more than the list shows: the reader
// at the end of the list (Control+End from the box) follows each step that comes; the reader
// at its start (Control+Home) stays there as the next one comes. With the list itself holding
// the keys, End and Home go to its ends.
TEST_F(TypingOnScreen, TheReadingPlaceHoldsWhileStepsArrive) {
    // Eight turns of three steps, the most the assistant takes for one request.
    for (int i = 0; i < 24; ++i) model.calls.append({QStringLiteral("list_triggers"), "{}"});
    model.perTurn = 3;
    model.words = QStringLiteral("Nothing is set.");
    // A slow service: the steps come one at a time.
    model.http.delayMs = 500;
    launch();
    openTheAssistantsBox();
    typeText(*x, QStringLiteral("list them all"));
    test::type(*x, XK_Return);
    VoiceController& voice = *app->services()->voice();
    const auto log = [&]() -> QScrollArea* {
        VetraBody* body = assistantBody();
        QScrollArea* l = body ? body->findChild<QScrollArea*>(QStringLiteral("vetraLog")) : nullptr;
        return l && l->isVisible() ? l : nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return log() && log()->verticalScrollBar()->maximum() > 0; }, 60000))
        << "the steps never ran past the list";
    ASSERT_TRUE(voice.reply().isEmpty()) << "the reply came before the steps filled the list";
    const auto steps = [&] { return voice.steps().size(); };
    withControl(*x, XK_End);
    ASSERT_TRUE(waitFor([&] { QScrollBar* b = log() ? log()->verticalScrollBar() : nullptr; return b && b->value() == b->maximum(); }, 5000))
        << "Control+End did not go to the end";
    for (int more = 0; more < 2; ++more) {
        const qsizetype had = steps();
        ASSERT_TRUE(waitFor([&] { return steps() > had; }, 20000)) << "no step came";
        ASSERT_TRUE(voice.reply().isEmpty());
        holdFor(300); // the list lays itself out
        QScrollBar* b = log()->verticalScrollBar();
        EXPECT_EQ(b->value(), b->maximum()) << "the reader at the end was left behind at " << b->value() << " of " << b->maximum();
    }
    keepScreen(QStringLiteral("steps-followed-") + look());
    withControl(*x, XK_Home);
    ASSERT_TRUE(waitFor([&] { return log() && log()->verticalScrollBar()->value() == 0; }, 5000)) << "Control+Home did not go to the start";
    {
        const qsizetype had = steps();
        ASSERT_TRUE(waitFor([&] { return steps() > had; }, 20000)) << "no step came";
        ASSERT_TRUE(voice.reply().isEmpty());
        holdFor(300);
        EXPECT_EQ(log()->verticalScrollBar()->value(), 0) << "a step that came moved the reader from the start";
    }
    // The list itself holding the keys: End and Home.
    QScrollArea* list = log();
    for (int tab = 0; tab < 6 && QApplication::focusWidget() != list; ++tab) {
        test::type(*x, XK_Tab);
        holdFor(150);
        list = log();
    }
    ASSERT_EQ(QApplication::focusWidget(), list) << "Tab never reached the list";
    test::type(*x, XK_End);
    EXPECT_TRUE(waitFor([&] { QScrollBar* b = log()->verticalScrollBar(); return b->value() == b->maximum() && b->maximum() > 0; }, 5000))
        << "End did not go to the end";
    test::type(*x, XK_Home);
    EXPECT_TRUE(waitFor([&] { return log()->verticalScrollBar()->value() == 0; }, 5000)) << "Home did not go to the start";
    // The request runs to its end before the app goes.
    model.http.delayMs = 0;
    EXPECT_TRUE(waitFor([&] { return !voice.busy() && !voice.reply().isEmpty(); }, 60000)) << "the request never ended";
}


// A Tab onto a control changes the pixels round it on screen, in the light look and the dark:
// the calendar-plus reached from the Today card's field, then each stop of the event form Space
// opened there (the minus and plus, the lengths, Cancel), one after the other; what Space acts
// on is what shows the ring. A click on another control takes the ring away and shows none
// round what was clicked.
TEST_F(TypingOnScreen, ATabOntoAControlShowsItsRingAndAClickShowsNone) {
    launch();
    for (const ThemePref theme : {ThemePref::light, ThemePref::dark}) {
        SCOPED_TRACE(theme == ThemePref::dark ? "dark" : "light");
        ThemeController::shared().choose(theme);
        ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("today")));
        holdFor(600); // the rail's glide ends
        QLineEdit* field = nullptr;
        IconButton* plus = nullptr;
        const auto onScreen = [](QWidget* w) {
            QWidget* under = QApplication::widgetAt(w->mapToGlobal(w->rect().center()));
            return w->isVisible() && (under == w || w->isAncestorOf(under));
        };
        ASSERT_TRUE(waitFor([&] {
            field = nullptr;
            plus = nullptr;
            for (IconButton* b : app->panelView()->findChildren<IconButton*>())
                if (b->toolTip() == QLatin1String("New event") && onScreen(b)) plus = b;
            // The field beside it, on the Today card.
            if (plus)
                for (QLineEdit* l : plus->parentWidget()->findChildren<QLineEdit*>())
                    if (onScreen(l)) field = l;
            return field && plus;
        }, 5000)) << "the Today card's field and its calendar-plus are not on screen";
        test::click(*x, field->mapToGlobal(field->rect().center()));
        ASSERT_TRUE(waitFor([&] { return field->hasFocus() && x->activeWindow() == notchWindow(); }, 5000));
        EXPECT_EQ(FocusRing::ringed(), nullptr) << "a click into the field rings something";
        const QRegion band = ringBand(plus);
        const QImage before = test::settledFramebuffer(band.boundingRect());
        test::type(*x, XK_Tab);
        ASSERT_TRUE(waitFor([&] { return plus->hasFocus(); }, 5000)) << "Tab from the field reaches the calendar-plus";
        const QImage after = test::settledFramebuffer(band.boundingRect());
        keepScreen(QStringLiteral("ring-calendar-plus-") + look());
        EXPECT_GT(changedIn(band.translated(-band.boundingRect().topLeft()), before, after), 40) << "the calendar-plus shows no ring";
        EXPECT_EQ(FocusRing::ringed(), plus);

        // Space acts on it: the form opens with its title field keyed; Tab walks its stops.
        test::type(*x, XK_space);
        QPointer<QLineEdit> title;
        ASSERT_TRUE(waitFor([&] {
            for (QLineEdit* l : app->panelView()->findChildren<QLineEdit*>())
                if (l->placeholderText() == QLatin1String("Event title") && l->isVisible()) title = l;
            return title && title->hasFocus();
        }, 5000)) << "Space on the ringed calendar-plus opened no form";
        holdFor(500); // the form comes in
        QStringList reached;
        QWidget* card = title;
        while (card && !qobject_cast<TileFrame*>(card)) card = card->parentWidget();
        ASSERT_TRUE(card);
        const QRect cardOnScreen(card->mapToGlobal(QPoint()), card->size());
        for (int stop = 0; stop < 8; ++stop) {
            QWidget* was = QApplication::focusWidget();
            const QImage quiet = test::settledFramebuffer(cardOnScreen);
            test::type(*x, XK_Tab);
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != was; }, 5000))
                << "Tab moved the keys nowhere";
            QWidget* now = QApplication::focusWidget();
            if (now == title) break; // round the card
            // Its name and where its ring shows, before the screen is read: the read runs the
            // app, which may draw the card again meanwhile.
            auto* button = qobject_cast<QAbstractButton*>(now);
            reached << (button && !button->text().isEmpty() ? button->text()
                        : !now->toolTip().isEmpty()   ? now->toolTip()
                                                      : QString::fromLatin1(now->metaObject()->className()));
            const QRegion nowRing = ringBand(now).translated(-cardOnScreen.topLeft());
            const QPointer<QWidget> held = now;
            const QImage ringed = test::settledFramebuffer(cardOnScreen);
            EXPECT_GT(changedIn(nowRing, quiet, ringed), 40) << reached.last().toStdString() << " shows no ring";
            EXPECT_EQ(FocusRing::ringed(), held.data()) << reached.last().toStdString();
            keepScreen(QStringLiteral("ring-stop-%1-").arg(stop) + look());
        }
        keepScreen(QStringLiteral("ring-event-form-") + look());
        for (const QString& stop : {QStringLiteral("Earlier"), QStringLiteral("Later"), QStringLiteral("vetra::SegmentedPills"),
                                    QStringLiteral("Cancel")})
            EXPECT_TRUE(reached.contains(stop)) << stop.toStdString() << " is no stop of the form's Tab: " << reached.join(u',').toStdString();

        // The plus ringed by the keys, then a click on the minus: the ring goes, and none shows
        // round the clicked minus (whose click changes the time beside it: the band's side
        // toward the time is left out, the rest stays as it was).
        IconButton* minus = nullptr;
        IconButton* later = nullptr;
        for (IconButton* b : card->findChildren<IconButton*>()) {
            if (b->toolTip() == QLatin1String("Earlier") && onScreen(b)) minus = b;
            if (b->toolTip() == QLatin1String("Later") && onScreen(b)) later = b;
        }
        ASSERT_TRUE(minus && later);
        ASSERT_EQ(QApplication::focusWidget(), title);
        // The time between the minus and the plus is a stop of its own.
        for (int tab = 0; tab < 4 && FocusRing::ringed() != later; ++tab) {
            QWidget* was = QApplication::focusWidget();
            test::type(*x, XK_Tab);
            waitFor([&] { return QApplication::focusWidget() != was; }, 3000);
            holdFor(100);
        }
        ASSERT_TRUE(waitFor([&] { return FocusRing::ringed() == later; }, 5000)) << "Tabs from the title ring no plus";
        // Both pictures are taken with the pointer resting on the card's head, away from the
        // minus (its hover and its tooltip gone).
        const QRect minusOwn(minus->mapToGlobal(QPoint()), minus->size());
        const QRegion minusBand = ringBand(minus).subtracted(
            QRegion(minusOwn.right() + 1, minusOwn.top() - FocusRing::reach, FocusRing::reach, minusOwn.height() + 2 * FocusRing::reach));
        const auto restAway = [&] {
            test::pointTo(*x, card->mapToGlobal(QPoint(card->width() / 2, 6)));
            return waitFor([&] { return minus->hoverShown() < 0.01 && !QToolTip::isVisible(); }, 5000);
        };
        ASSERT_TRUE(restAway());
        const QImage away = test::settledFramebuffer(minusBand.boundingRect());
        test::click(*x, minus->mapToGlobal(minus->rect().center()));
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != later; }, 5000)) << "the click left the keys on the plus";
        ASSERT_TRUE(restAway());
        const QImage clicked = test::settledFramebuffer(minusBand.boundingRect());
        EXPECT_EQ(FocusRing::ringed(), nullptr) << "a click leaves a ring on screen";
        EXPECT_LE(changedIn(minusBand.translated(-minusBand.boundingRect().topLeft()), away, clicked), 4)
            << "the pixels round the clicked minus changed";
        keepScreen(QStringLiteral("ring-after-click-") + look());
        // Cancel closes the form; the next round starts from the pill.
        QAbstractButton* cancel = nullptr;
        for (QAbstractButton* b : card->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String("Cancel") && onScreen(b)) cancel = b;
        ASSERT_TRUE(cancel);
        test::click(*x, cancel->mapToGlobal(cancel->rect().center()));
        ASSERT_TRUE(waitFor([&] { return !title || !title->isVisible(); }, 5000)) << "Cancel left the form open";
        test::pointTo(*x, QPoint(30, 760));
        chord(*x, XK_space);
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed; }, 5000));
        holdFor(400);
    }
}

// The Music sheet while the YouTube player cannot load (this program has no player beside it):
// its search field turns off under the keys and says why, and what is typed next stays in the
// panel; once the xterm has the keys again a click on the field takes none, so what is typed
// next reaches the xterm; the open sheet follows an outside player that starts (its
// lists in place of the failure's notice) and one that goes (the notice again) without being
// opened anew.
TEST_F(TypingOnScreen, TheMusicSheetSaysWhySearchIsOffAndFollowsAnOutsidePlayer) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    ASSERT_TRUE(term.takeKeys());
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(openTheMusicSheet());
    MusicBody* music = app->panelView()->findChildren<MusicBody*>().value(0);
    ASSERT_TRUE(music && music->sheetView());
    QWidget* sheet = music->sheetView();
    QLineEdit* search = nullptr;
    for (QLineEdit* l : sheet->findChildren<QLineEdit*>()) search = l;
    ASSERT_TRUE(search);
    // The first click into the field asks for the player, which cannot load here.
    test::click(*x, search->mapToGlobal(search->rect().center()));
    MusicService& m = *app->services()->music();
    ASSERT_TRUE(waitFor([&] { return m.yt() == MusicService::Yt::offline && !search->isEnabled(); }, 20000))
        << "the player did not go offline";
    // The field turned off under the keys hands them on within the panel: what is typed next
    // never reaches the terminal below.
    holdFor(800); // where an activation would land
    EXPECT_EQ(x->activeWindow(), notchWindow()) << "the keys left the panel as the field turned off";
    typeText(*x, QStringLiteral("leak"));
    holdFor(500);
    EXPECT_EQ(term.text(), QString()) << "typing meant for the panel reached the terminal";
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search needs the YouTube player"));
    // Off, it shows no focus it cannot use.
    auto* box = qobject_cast<PindleField*>(search->parentWidget());
    ASSERT_TRUE(box);
    EXPECT_FALSE(search->hasFocus());
    EXPECT_TRUE(waitFor([&] { return box->focusShown() < 0.01; }, 3000)) << "the field off still shows the focus ring";
    EXPECT_FALSE(search->toolTip().isEmpty());
    keepScreen(QStringLiteral("music-search-off-") + look());
    // The terminal made active (as the window manager's switcher does), a click on the field
    // that is off, then typing: the terminal reads it.
    ASSERT_TRUE(term.window);
    X11KeyboardFocus(x).activate(*term.window, 0);
    ASSERT_TRUE(waitFor([&] { return term.hasKeys() && !QApplication::activeWindow(); }, 5000))
        << "the terminal was not made active";
    test::click(*x, search->mapToGlobal(search->rect().center()));
    holdFor(800); // where an activation would land
    typeText(*x, QStringLiteral("abc"));
    EXPECT_TRUE(waitFor([&] { return term.text().endsWith(QLatin1String("abc")); }, 5000))
        << "the typing vanished: the terminal read \"" << term.text().toStdString() << "\"";
    EXPECT_TRUE(term.hasKeys()) << "the field that is off took the keys";

    // An outside player comes while the sheet is open, then goes.
    const auto says = [&](const QString& words) {
        for (QWidget* w : sheet->findChildren<QWidget*>())
            if (w->isVisible() && w->accessibleName() == words) return true;
        return false;
    };
    const QString failure = QStringLiteral("Pindle couldn't load the YouTube player.");
    ASSERT_TRUE(waitFor([&] { return says(failure); }, 5000)) << "the sheet does not say the player failed";
    auto outside = std::make_unique<test::FakeMprisPlayer>(QStringLiteral("outside"));
    outside->play(QStringLiteral("Outside Song"), QStringLiteral("Band"), 200, 3);
    outside->setStatus(QStringLiteral("Playing"));
    ASSERT_TRUE(outside->appear());
    EXPECT_TRUE(waitFor([&] { return app->panelView()->findChildren<MusicBody*>().value(0) && !says(failure) &&
                                     music->sheetView() == sheet; }, 10000))
        << "the open sheet kept the failure's notice beside the outside song";
    keepScreen(QStringLiteral("music-sheet-outside-") + look());
    outside->vanish();
    EXPECT_TRUE(waitFor([&] { return says(failure) && music->sheetView() == sheet; }, 10000))
        << "the open sheet kept the outside song's lists after it went";
    EXPECT_FALSE(search->isEnabled());
}

// The Sites card's pin form, opened from its plus: an address it refuses is said inside the
// form's own card, drawn there on screen in the refusal's ink over everything else, and goes
// once the text is changed.
TEST_F(TypingOnScreen, TheSitesFormSaysItsRefusalWhereItCanBeRead) {
    launch();
    SitesBody* sites = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheSitesCard(sites));
    IconButton* pin = sites->pinButton();
    test::click(*x, pin->mapToGlobal(pin->rect().center()));
    QLineEdit* address = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<PopoverCard*>(top))
                for (QLineEdit* l : top->findChildren<QLineEdit*>()) address = l;
        return address && address->hasFocus();
    }, 5000)) << "the pin form did not come up with the keys";
    typeText(*x, QStringLiteral("not an address"));
    test::type(*x, XK_Return);
    QWidget* refusal = nullptr;
    ASSERT_TRUE(waitFor([&] {
        refusal = address->window()->findChild<QWidget*>(QStringLiteral("pinRefusal"));
        return refusal && refusal->isVisible() && refusal->accessibleName() == QLatin1String("That is not a web address");
    }, 5000)) << "the form does not say why";
    holdFor(500); // the card grows to hold it
    const QRect at = shownPart(refusal);
    EXPECT_TRUE(QRect(address->window()->mapToGlobal(QPoint()), address->window()->size()).contains(at))
        << "the refusal lies outside the form's card";
    EXPECT_EQ(QApplication::widgetAt(at.center()), refusal) << "something is drawn over the refusal";
    const QColor pink = TokenStyle::resolved(QStringLiteral("ink-pink"), ThemeController::shared().current());
    EXPECT_GT(pixelsNear(test::settledFramebuffer(at), pink, 40), 30) << "the refusal's words are not on screen";
    keepScreen(QStringLiteral("sites-refusal-") + look());
    EXPECT_EQ(address->text(), QStringLiteral("not an address")) << "the typed text went";
    typeText(*x, QStringLiteral("x"));
    EXPECT_TRUE(waitFor([&] { return !refusal->isVisible(); }, 5000)) << "the refusal stays once the text changed";
}

// With every slot but one taken, the form's address is pinned and the form closes; with all
// 24 taken a new address is refused in the form with the words that say there is no room,
// the typed text kept; an address already pinned closes the form without a word.
TEST_F(TypingOnScreen, WithAllTheSlotsTakenTheSitesFormSaysThereIsNoRoom) {
    launch();
    PinnedSites& pinned = app->services()->shelf()->sites();
    for (int i = 0; pinned.sites().size() < PinnedSites::max - 1; ++i) pinned.add(QStringLiteral("site%1.example").arg(i));
    SitesBody* sites = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheSitesCard(sites));
    // The form opened from the plus, with the keys in its address field.
    const auto openForm = [&]() -> QLineEdit* {
        IconButton* plus = sites->pinButton();
        test::click(*x, plus->mapToGlobal(plus->rect().center()));
        QLineEdit* address = nullptr;
        waitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && qobject_cast<PopoverCard*>(top))
                    for (QLineEdit* l : top->findChildren<QLineEdit*>()) address = l;
            return address && address->hasFocus();
        }, 5000);
        return address;
    };
    QLineEdit* address = openForm();
    ASSERT_TRUE(address) << "the pin form did not come up with the keys";
    typeText(*x, QStringLiteral("last.example"));
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return !sites->popover()->presented(); }, 5000)) << "the last free slot was not taken";
    ASSERT_EQ(pinned.sites().size(), PinnedSites::max);

    holdFor(400); // the card's going ends
    address = openForm();
    ASSERT_TRUE(address) << "the pin form did not come up again";
    typeText(*x, QStringLiteral("one.more.example"));
    test::type(*x, XK_Return);
    QWidget* refusal = nullptr;
    ASSERT_TRUE(waitFor([&] {
        refusal = address->window()->findChild<QWidget*>(QStringLiteral("pinRefusal"));
        return refusal && refusal->isVisible();
    }, 5000)) << "the form does not say why";
    EXPECT_EQ(refusal->accessibleName(), QStringLiteral("That is all the pins there is room for"));
    holdFor(500); // the card grows to hold it
    const QColor pink = TokenStyle::resolved(QStringLiteral("ink-pink"), ThemeController::shared().current());
    EXPECT_GT(pixelsNear(test::settledFramebuffer(shownPart(refusal)), pink, 40), 30) << "the refusal's words are not on screen";
    EXPECT_EQ(address->text(), QStringLiteral("one.more.example")) << "the typed text went";
    EXPECT_TRUE(sites->popover()->presented()) << "the form closed";
    EXPECT_EQ(pinned.sites().size(), PinnedSites::max);

    // An address already pinned is no new pin: the form closes and says nothing.
    for (int i = 0; i < 16; ++i) test::type(*x, XK_BackSpace);
    typeText(*x, QStringLiteral("last.example"));
    ASSERT_TRUE(waitFor([&] { return address->text() == QStringLiteral("last.example"); }, 5000)) << address->text().toStdString();
    test::type(*x, XK_Return);
    EXPECT_TRUE(waitFor([&] { return !sites->popover()->presented(); }, 5000)) << "an address already pinned keeps the form";
    EXPECT_EQ(pinned.sites().size(), PinnedSites::max);
}

// In the dark look the round buttons' hover shows on screen: the pointer on the Sites card's
// plus, and on each of the control bar's round buttons (timer, theme, gear, pin, close),
// changes its disc by more than a few grey levels.
TEST_F(TypingOnScreen, ARoundButtonsHoverShowsInTheDarkLook) {
    launch();
    ThemeController::shared().choose(ThemePref::dark);
    ASSERT_EQ(ThemeController::shared().current(), ThemeName::dark);
    SitesBody* sites = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheSitesCard(sites));
    // The disc less its symbol: a ring between the middle and the edge.
    const auto discLevel = [&](const QImage& image) {
        double sum = 0;
        int n = 0;
        const QPointF c(image.width() / 2.0, image.height() / 2.0);
        for (int y = 0; y < image.height(); ++y)
            for (int x0 = 0; x0 < image.width(); ++x0) {
                const double d = std::hypot(x0 + 0.5 - c.x(), y + 0.5 - c.y());
                if (d < image.width() * 0.3 || d > image.width() * 0.42) continue;
                sum += qGray(image.pixel(x0, y));
                ++n;
            }
        return n ? sum / n : 0;
    };
    ControlBar* bar = app->panelView()->bar();
    struct Round {
        const char* name;
        QWidget* button;
        std::function<double()> hover;
    };
    QList<Round> rounds = {{"the Sites plus", sites->pinButton(), [b = sites->pinButton()] { return b->hoverShown(); }}};
    for (const auto& [icon, name] : {std::pair{PanelIcon::Kind::focus, "the timer"}, std::pair{PanelIcon::Kind::theme, "the theme"},
                                     std::pair{PanelIcon::Kind::setup, "the gear"}, std::pair{PanelIcon::Kind::pin, "the pin"},
                                     std::pair{PanelIcon::Kind::close, "the close"}}) {
        RoundButton* b = bar->button(icon);
        ASSERT_TRUE(b) << name;
        rounds.append({name, b, [b] { return b->hoverShown(); }});
    }
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        const QRect disc(round.button->mapToGlobal(QPoint()), round.button->size());
        // At rest with the pointer on the card beside it, then on the disc.
        test::pointTo(*x, sites->mapToGlobal(QPoint(sites->width() / 2, 4)));
        ASSERT_TRUE(waitFor([&] { return round.hover() < 0.01; }, 5000));
        const QImage rest = test::settledFramebuffer(disc);
        keepScreen(QStringLiteral("round-rest-") + look());
        test::pointTo(*x, disc.center());
        ASSERT_TRUE(waitFor([&] { return round.hover() > 0.97; }, 5000)) << "the hover never came: " << round.hover();
        const QImage hovered = test::settledFramebuffer(disc);
        keepScreen(QStringLiteral("round-hover-") + look());
        EXPECT_GT(std::abs(discLevel(hovered) - discLevel(rest)), 6) << "the hover changes the disc by "
                                                                      << discLevel(hovered) - discLevel(rest) << " grey levels";
    }
}

// The calendar server stopped, not gone, while a reminder is typed into the Reminders card and
// Return pressed: once the add has waited its while, the card says under its field, in words
// on the screen, that the task lists did not answer and what to do, and the field keeps the
// phrase. The server goes on again at the end.
TEST_F(TypingOnScreen, AReminderTheStoppedCalendarServerHoldsIsSaidUnderItsField) {
    launch();
    ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("reminders")));
    holdFor(600); // the rail's glide ends
    RemindersService& reminders = *app->services()->reminders();
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (PindleField* f : app->panelView()->findChildren<PindleField*>())
            if (f->isVisible() && f->accessibleName() == QLatin1String("New reminder")) field = f->input();
        return field != nullptr;
    }, 30000)) << "the Reminders card shows no field";
    const auto listed = [&](const QString& title) {
        if (!reminders.view()) return false;
        for (const ReminderItem& r : reminders.view()->today)
            if (r.title.compare(title, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const auto titles = [&] {
        QStringList out;
        if (reminders.view())
            for (const ReminderItem& r : reminders.view()->today) out << r.title;
        return out.join(u'|').toStdString();
    };
    // A first reminder goes in, which opens the task list and starts its server.
    test::click(*x, field->mapToGlobal(field->rect().center()));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, 5000));
    typeText(*x, QStringLiteral("water the plants"));
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return listed(QStringLiteral("Water the plants")); }, 30000))
        << "the first add, the list holds: " << titles();
    const auto owner = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
    ASSERT_TRUE(owner.isValid()) << owner.error().message().toStdString();
    ASSERT_GT(owner.value(), 1u);
    const pid_t server = pid_t(owner.value());
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    struct GoesOn {
        pid_t pid;
        void now() {
            if (pid > 1) ::kill(pid, SIGCONT);
            pid = 0;
        }
        ~GoesOn() { now(); }
    } goesOn{server};

    ASSERT_TRUE(waitFor([&] { return field->hasFocus() && field->text().isEmpty(); }, 5000));
    typeText(*x, QStringLiteral("call the dentist"));
    test::type(*x, XK_Return);
    QWidget* problem = nullptr;
    ASSERT_TRUE(waitFor([&] {
        problem = app->panelView()->findChild<QWidget*>(QStringLiteral("add-problem"));
        return problem && problem->isVisible();
    }, 60000)) << "the add never said it failed";
    holdFor(500); // the card grows to hold it
    EXPECT_EQ(qobject_cast<QLabel*>(problem)->text(), RemindersService::silentSentence());
    EXPECT_EQ(QApplication::widgetAt(shownPart(problem).center()), problem) << "something is drawn over the words";
    // In either look; the case leaves the look it found.
    struct LookBack {
        ThemePref pref = ThemeController::shared().pref();
        ~LookBack() { ThemeController::shared().choose(pref); }
    } lookBack;
    for (const ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        holdFor(500);
        const QColor pink = TokenStyle::resolved(QStringLiteral("ink-pink"), ThemeController::shared().current());
        EXPECT_GT(pixelsNear(test::settledFramebuffer(shownPart(problem)), pink, 40), 30)
            << "the words are not on screen in the " << look().toStdString() << " look";
        keepScreen(QStringLiteral("reminders-silent-") + look());
    }
    EXPECT_EQ(field->text(), QStringLiteral("call the dentist")) << "the typed phrase went";
    // The card still shows the list beside the words.
    EXPECT_TRUE(listed(QStringLiteral("water the plants")));

    // The server goes on and takes the add it held; both reminders are ticked off, so the
    // cases after this one meet the day as they found it.
    goesOn.now();
    EXPECT_TRUE(waitFor([&] { return listed(QStringLiteral("call the dentist")); }, 60000)) << titles();
    for (int left = 0; left < 4 && reminders.view() && !reminders.view()->today.isEmpty(); ++left) {
        const QString id = reminders.view()->today.first().id;
        EXPECT_TRUE(QCoro::waitFor(reminders.complete(id, true)).ok);
    }
    EXPECT_TRUE(reminders.view() && reminders.view()->today.isEmpty()) << titles();
}
