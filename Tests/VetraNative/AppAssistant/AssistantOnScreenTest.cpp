// The app's assistant and scheduler end to end, on a private X server with a window manager:
// the app's own start-up with its notch window, another window holding the keys first, and the
// user's pointer and keys sent through XTest. A stand-in on this machine plays the model's
// service (VETRA_FAKE_ANTHROPIC): it asks for each schedule and bots tool in turn, then
// answers in words. What each tool did is looked at in the run's own services.
#include "VetraNative/AppAssistant/AssistantOnScreen.h"

// One typed request runs all six schedule and bots tools on the run's own services: a trigger
// is stored and fires at its minute, the day is planned, a check-in is logged and snoozed, a
// bot's message waits as a draft and reaches the bridge only after the held yes on the pill,
// and the model's last words show in the assistant's tile.
TEST_F(AssistantOnScreen, ATypedRequestRunsEachScheduleAndBotsToolOnTheRunsServices) {
    model.calls = {
        {QStringLiteral("create_trigger"), R"({"phrase":"every minute","action":"stretch"})"},
        {QStringLiteral("list_triggers"), "{}"},
        {QStringLiteral("plan_my_day"), "{}"},
        {QStringLiteral("log_check_in"), R"({"text":"wrote the report"})"},
        {QStringLiteral("snooze_check_in"), R"({"minutes":15})"},
        {QStringLiteral("bot_message"), R"({"bot":"ada","text":"Ship the notes tonight"})"},
    };
    model.words = QStringLiteral("All six are done.");
    launch();
    SchedulerService* scheduler = app->services()->scheduler();
    ASSERT_NE(scheduler, nullptr);
    QStringList fired;
    QObject::connect(scheduler, &SchedulerService::firing, &handBack,
                     [&fired](const SchedulerService::Fire& f) { fired.append(f.title); });
    ASSERT_FALSE(app->services()->tasks().addTask(QStringLiteral("write the quarterly report")).has_value());

    openTheAssistantsBox();
    typeText(*x, QStringLiteral("sort out my day"));
    ASSERT_TRUE(waitFor([&] { return assistantBox() && assistantBox()->text() == QLatin1String("sort out my day"); }, 5000))
        << "the keys reach the box, not the other window";
    test::type(*x, XK_Return);
    const double sent = Clock::now();

    // The run ends with the model's words (the bot's ask meanwhile has the pill).
    VoiceController& voice = *app->services()->voice();
    ASSERT_TRUE(waitFor([&] { return voice.reply() == model.words && !voice.busy(); }, 20000))
        << "the reply is \"" << voice.reply().toStdString() << "\"; the tool results were: "
        << model.results.join(" | ").toStdString();
    EXPECT_EQ(model.http.seen.size(), model.calls.size() + 1);
    for (const QString& key : model.keys) EXPECT_EQ(key, QStringLiteral("sk-ant-test"));
    EXPECT_EQ(model.http.paths().value(0), QByteArray("POST /v1/messages"));
    for (const ModelStandIn::Call& call : model.calls) EXPECT_TRUE(model.offered.contains(call.name)) << call.name.toStdString();
    ASSERT_EQ(model.results.size(), model.calls.size());

    // The trigger is armed and stored; its list names it.
    EXPECT_TRUE(model.results[0].startsWith(QStringLiteral("Set: stretch, next at "))) << model.results[0].toStdString();
    ASSERT_EQ(scheduler->triggers().size(), 1);
    EXPECT_EQ(scheduler->triggers()[0].name, QStringLiteral("stretch"));
    const auto stored = VetraStore::shared().value(SchedulerService::triggersKey());
    ASSERT_TRUE(stored && stored->array());
    EXPECT_EQ(stored->items().size(), 1);
    EXPECT_TRUE(model.results[1].contains(QStringLiteral("stretch"))) << model.results[1].toStdString();
    // The day is planned over the task on it.
    EXPECT_TRUE(model.results[2].startsWith(QStringLiteral("Planned "))) << model.results[2].toStdString();
    ASSERT_TRUE(scheduler->lastPlan());
    EXPECT_TRUE(std::any_of(scheduler->lastPlan()->second.begin(), scheduler->lastPlan()->second.end(),
                            [](const ScheduleBlock& b) { return b.isWork(); }));
    // The check-in is logged, then put off by a quarter of an hour.
    EXPECT_TRUE(model.results[3].startsWith(QStringLiteral("Logged. Next check-in around "))) << model.results[3].toStdString();
    ASSERT_EQ(scheduler->todaysLog().size(), 1);
    EXPECT_EQ(scheduler->todaysLog()[0].answer, QStringLiteral("wrote the report"));
    EXPECT_EQ(model.results[4], QStringLiteral("Snoozed 15 minutes."));
    const auto next = Clock::parseISO(scheduler->checkInState().nextAt);
    ASSERT_TRUE(next);
    EXPECT_GE(*next, sent + 15 * 60000.0 - 2000);
    EXPECT_LE(*next, Clock::now() + 15 * 60000.0 + 2000);
    // The bot's message waits as a draft; the bridge has nothing yet.
    EXPECT_TRUE(model.results[5].startsWith(QStringLiteral("Drafted a message to Ada Bot."))) << model.results[5].toStdString();
    ASSERT_NE(app->bots(), nullptr);
    ASSERT_TRUE(app->bots()->draftFor(QStringLiteral("ada")));
    EXPECT_TRUE(bridgeDoc()[QStringLiteral("outbox")]->items().isEmpty());

    // The yes on the pill must be held: a click sends nothing.
    const QString ask = QStringLiteral("Send to Ada Bot?");
    ASSERT_TRUE(waitFor([&] { return asking(ask); }, 10000));
    std::optional<QPoint> yes;
    ASSERT_TRUE(waitFor([&] { return (yes = askButton(2)).has_value(); }, 5000));
    keepScreen(QStringLiteral("assistant-bot-ask-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    test::click(*x, *yes);
    holdFor(1200);
    EXPECT_TRUE(bridgeDoc()[QStringLiteral("outbox")]->items().isEmpty()) << "a click is not the held yes";
    ASSERT_TRUE(asking(ask));
    press(*x, *yes);
    holdFor(1400);
    release(*x);
    ASSERT_TRUE(waitFor([&] { return !bridgeDoc()[QStringLiteral("outbox")]->items().isEmpty(); }, 10000));
    const JSONValue item = bridgeDoc()[QStringLiteral("outbox")]->items().at(0);
    EXPECT_EQ(item[QStringLiteral("botId")]->string(), QStringLiteral("ada"));
    EXPECT_EQ(item[QStringLiteral("text")]->string(), QStringLiteral("Ship the notes tonight"));
    EXPECT_TRUE(waitFor([&] { return !app->bots()->draftFor(QStringLiteral("ada")); }));

    // The answer stands in the assistant's tile: the panel, opened again from the pill if the
    // ask put it away, shows it.
    ASSERT_TRUE(waitFor([&] { return !app->notch()->asking(); }, 5000));
    if (!app->ctx().panelOpen()) {
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed; }, 5000));
        test::click(*x, pill());
    }
    const bool answerShown = waitFor([&] { return shown(QStringLiteral("vetra-swap:reply")) == model.words; }, 5000);
    keepScreen(QStringLiteral("assistant-all-six-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    ASSERT_TRUE(answerShown) << "it shows \"" << shown(QStringLiteral("vetra-swap:reply")).toStdString() << "\"";

    // The trigger fires at its minute, on its own timer.
    ASSERT_TRUE(waitFor([&] { return fired.contains(QStringLiteral("stretch")); }, 65000)) << fired.join(", ").toStdString();
    const auto after = VetraStore::shared().value(SchedulerService::triggersKey());
    ASSERT_TRUE(after && after->array() && !after->items().isEmpty());
    EXPECT_TRUE(after->items().at(0)[QStringLiteral("lastRun")].has_value()) << "its firing is kept";
}

// The check-in falls due and the scheduler's own timer puts it on the pill; the user's click on
// Answer opens the panel at the assistant, whose box has the keys and shows the question, and
// what the user types there goes to the model as the answer to it.
TEST_F(AssistantOnScreen, ACheckInsAnswerOpensTheAssistantWithTheQuestionAndTheKeys) {
    const QString question = QStringLiteral("What did you do in the last two hours?");
    VetraStore::shared().encode(QStringLiteral("schedulerCheckInState"),
                                CheckInState{JSDate::iso(Clock::now() - 60000), std::nullopt});
    model.calls = {{QStringLiteral("log_check_in"), R"({"text":"fixed the build"})"}};
    model.words = QStringLiteral("Logged it.");
    launch();
    ASSERT_TRUE(waitFor([&] { return asking(question); }, 10000)) << "the due check-in comes up on the pill";
    EXPECT_EQ(app->notch()->asking()->yes, QStringLiteral("Answer"));
    std::optional<QPoint> answer;
    ASSERT_TRUE(waitFor([&] { return (answer = askButton(2)).has_value(); }, 5000));
    test::click(*x, *answer);

    ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 5000))
        << "Answer opens the panel";
    EXPECT_EQ(app->ctx().activeTab(), QStringLiteral("vetra"));
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("vetra-fade:question:")) == question; }, 5000))
        << "the tile shows the question";
    QLineEdit* box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = assistantBox()) && box->hasFocus() && x->activeWindow() == notchWindow(); }, 5000))
        << "the box has the keys; on screen " << (assistantBox() != nullptr) << " focus "
        << (assistantBody() && assistantBody()->field() && assistantBody()->field()->input()->hasFocus()) << " active "
        << (x->activeWindow() == notchWindow()) << " leased " << (assistantBody() && assistantBody()->field() && KitKeyboard::holds(assistantBody()->field()->input()));
    keepScreen(QStringLiteral("check-in-answer-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    typeText(*x, QStringLiteral("fixed the build"));
    ASSERT_TRUE(waitFor([&] { return assistantBox() && assistantBox()->text() == QLatin1String("fixed the build"); }, 5000));
    test::type(*x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("vetra-swap:reply")) == model.words; }, 20000));
    ASSERT_FALSE(model.userTexts.isEmpty());
    EXPECT_TRUE(model.userTexts.last().contains(question)) << model.userTexts.last().toStdString();
    EXPECT_TRUE(model.userTexts.last().endsWith(QStringLiteral("fixed the build"))) << model.userTexts.last().toStdString();
    SchedulerService* scheduler = app->services()->scheduler();
    ASSERT_EQ(scheduler->todaysLog().size(), 1);
    EXPECT_EQ(scheduler->todaysLog()[0].answer, QStringLiteral("fixed the build"));
    EXPECT_TRUE(shown(QStringLiteral("vetra-fade:question:")).isEmpty()) << "the question is answered";
}

// Snooze on the check-in's card puts it off by half an hour and says so on the pill itself.
TEST_F(AssistantOnScreen, ACheckInsSnoozeSaysSoOnThePill) {
    const QString question = QStringLiteral("What did you do in the last two hours?");
    VetraStore::shared().encode(QStringLiteral("schedulerCheckInState"),
                                CheckInState{JSDate::iso(Clock::now() - 60000), std::nullopt});
    launch();
    ASSERT_TRUE(waitFor([&] { return asking(question); }, 10000));
    std::optional<QPoint> snooze;
    ASSERT_TRUE(waitFor([&] { return (snooze = askButton(0)).has_value(); }, 5000));
    const double at = Clock::now();
    test::click(*x, *snooze);
    ASSERT_TRUE(waitFor([&] {
        return island()->mode() == IslandMode::peek && island()->chip().title() &&
               island()->chip().title()->string() == QLatin1String("Snoozed 30 minutes.");
    }, 5000)) << "the pill says so";
    keepScreen(QStringLiteral("check-in-snoozed-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    EXPECT_FALSE(app->ctx().panelOpen());
    const auto next = Clock::parseISO(app->services()->scheduler()->checkInState().nextAt);
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, at + 30 * 60000.0, 3000);
}

// The app's talk shortcut, Control+Alt+M, pressed and let go through the X server on a
// machine with no microphone, with another window holding the keys: the panel opens on the
// assistant, says there is nothing to listen with, and what the user types next lands in the
// box, never in the other window. Held down or tapped, with the panel closed or already open.
TEST_F(AssistantOnScreen, TheTalkShortcutWithoutAMicrophoneGivesTheBoxWhatIsTypedNext) {
    // A terminal of its own program, as the user had: what reaches it is kept in a file, key
    // by key.
    const QString heardByTerminal = homeDir.file(QStringLiteral("terminal.txt"));
    QProcess terminal;
    terminal.start(QStringLiteral("xterm"),
                   {QStringLiteral("-T"), QStringLiteral("terminal"), QStringLiteral("-geometry"), QStringLiteral("60x10+60+420"),
                    QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(heardByTerminal)});
    if (!terminal.waitForStarted(5000)) GTEST_SKIP() << "no xterm here";
    const auto terminalWindow = [&]() -> std::optional<xcb_window_t> {
        for (const xcb_window_t w : x->clientList())
            if (x->windowClass(w) == QLatin1String("XTerm")) return w;
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return terminalWindow().has_value() && QFile::exists(heardByTerminal); }, 10000));
    const auto terminalHeard = [&] {
        QFile f(heardByTerminal);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    launch();
    VoiceController& voice = *app->services()->voice();
    struct Step {
        const char* name;
        int holdMs;
    };
    for (const Step& step : {Step{"tapped, panel closed", 0}, Step{"held, panel closed", 900}, Step{"tapped, panel open", 0}}) {
        SCOPED_TRACE(step.name);
        const bool openFirst = std::string_view(step.name).ends_with("open");
        if (!openFirst && island()->mode() == IslandMode::expanded) {
            app->notch()->collapse();
            ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed && !island()->isMoving(); }, 5000));
        }
        voice.clear();
        voice.setHeard(QString());
        // The user gives the terminal the keys with a click and types there.
        const std::optional<QRect> at = x->windowFrame(*terminalWindow());
        ASSERT_TRUE(at);
        test::click(*x, at->center());
        ASSERT_TRUE(waitFor([&] { return x->activeWindow() == *terminalWindow(); }, 5000)) << "the click gives the terminal the keys";
        const QString before = terminalHeard() + u'l';
        test::type(*x, XK_l);
        ASSERT_TRUE(waitFor([&] { return terminalHeard() == before; }, 5000)) << "the terminal has the keys";
        const xcb_keycode_t control = x->keycode(XK_Control_L), alt = x->keycode(XK_Alt_L), m = x->keycode(XK_m);
        xcb_test_fake_input(x->xcb(), XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_KEY_PRESS, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_KEY_PRESS, m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
        if (step.holdMs) holdFor(step.holdMs);
        xcb_test_fake_input(x->xcb(), XCB_KEY_RELEASE, m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_KEY_RELEASE, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && app->ctx().panelOpen(); }, 5000))
            << "the shortcut opens the panel";
        ASSERT_TRUE(waitFor([&] { return voice.boxShown() && voice.notice() == VoiceWords::typeInstead; }, 10000))
            << "the assistant says " << voice.notice().toStdString();
        QLineEdit* box = nullptr;
        EXPECT_TRUE(waitFor([&] { return (box = assistantBox()) && box->hasFocus() && x->activeWindow() == notchWindow(); }, 5000))
            << "the box has the keys: on screen " << (assistantBox() != nullptr) << ", panel active "
            << (x->activeWindow() == notchWindow());
        holdFor(300); // the panel settles
        keepScreen(QStringLiteral("talk-key-box-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
        typeText(*x, QStringLiteral("what time is it"));
        EXPECT_TRUE(waitFor([&] { return voice.heard() == QLatin1String("what time is it"); }, 5000))
            << "the box reads " << voice.heard().toStdString();
        EXPECT_EQ(terminalHeard(), before) << "a key reached the terminal";
    }
    terminal.kill();
    terminal.waitForFinished(5000);
}

// The clipboard shortcut, Control+Alt+C, pressed through the X server while another window
// holds the keys: the run's clipboard picker is made at that first press and comes up as a
// window the window manager holds, and the same shortcut puts it away again.
TEST_F(AssistantOnScreen, TheClipboardShortcutBringsTheRunsPickerUpAndPutsItAway) {
    launch();
    const auto picker = []() -> ClipPicker* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<ClipPicker*>(w)) return p;
        return nullptr;
    };
    EXPECT_EQ(picker(), nullptr) << "made at the first press";
    const auto chord = [&] {
        const xcb_keycode_t control = x->keycode(XK_Control_L), alt = x->keycode(XK_Alt_L), v = x->keycode(XK_c);
        for (const xcb_keycode_t key : {control, alt, v})
            xcb_test_fake_input(x->xcb(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (const xcb_keycode_t key : {v, alt, control})
            xcb_test_fake_input(x->xcb(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
    };
    chord();
    ASSERT_TRUE(waitFor([&] {
        ClipPicker* p = picker();
        return p && p->isVisible() && x->clientList().contains(xcb_window_t(p->winId()));
    }, 5000)) << "the picker is up";
    ClipPicker* shown = picker();
    chord();
    EXPECT_TRUE(waitFor([&] { return !shown->isVisible() && !x->clientList().contains(xcb_window_t(shown->winId())); }, 5000))
        << "the same shortcut puts it away";
}

// A save conflict in the Notes tile as the app lays it out, reached through the panel's tab
// and the note's own buttons: the message is on screen inside the card and every answer is,
// the box turned with the wheel where the card is short; "Show theirs" keeps the user's text,
// and "Save mine as a copy" puts it on disk.
TEST_F(AssistantOnScreen, ANotesConflictInTheTileShowsEveryAnswerAndKeepsTheUsersText) {
    NotesBody* body = nullptr;
    QString notePath;
    ASSERT_NO_FATAL_FAILURE(openThePlanNote(body, notePath));
    NotesController& notes = *app->services()->notes();
    const auto button = [&](const QString& title) { return noteButton(body, title); };
    QString mine;
    ASSERT_NO_FATAL_FAILURE(editIntoAConflict(body, notePath, mine));
    holdFor(600); // the box comes in
    // The card the tile is drawn in, as far as the panel shows it.
    QWidget* card = body;
    for (QWidget* w = body->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TileFrame*>(w)) card = w;
    const QRect cardOnScreen(card->mapToGlobal(QPoint()), card->size());
    // In the look the run was started in (VETRA_SHOTS_THEME=dark for the dark one).
    const QString look = ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
    {
        keepScreen(QStringLiteral("notes-conflict-") + look);
        for (const QString& answer : {QStringLiteral("Show theirs"), QStringLiteral("Save mine as a copy")}) {
            // The wheel over the message brings an answer below its fold into view.
            QLabel* message = nullptr;
            for (QLabel* l : body->detail()->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == notes.message()->text) message = l;
            ASSERT_TRUE(message);
            const QPoint over = message->mapToGlobal(message->rect().center());
            for (int turn = 0; turn < 12 && !button(answer); ++turn) {
                test::pointTo(*x, over);
                xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                x->flush();
                holdFor(100);
            }
            QAbstractButton* b = button(answer);
            EXPECT_TRUE(b) << answer.toStdString() << " is not on screen";
            if (!b) continue;
            EXPECT_TRUE(cardOnScreen.contains(QRect(b->mapToGlobal(QPoint()), b->size())))
                << answer.toStdString() << " runs past the card";
            EXPECT_GE(b->height(), b->sizeHint().height()) << answer.toStdString() << " is squeezed";
        }
        EXPECT_EQ(button(QStringLiteral("Save")), nullptr) << "Save is offered where it meets the same conflict";
        QLabel* said = nullptr;
        for (QLabel* l : body->detail()->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == notes.message()->text) said = l;
        ASSERT_TRUE(said);
        const QRect needs = said->fontMetrics().boundingRect(QRect(0, 0, said->width(), 10000), Qt::TextWordWrap, said->text());
        EXPECT_GE(said->height(), needs.height()) << "the message's lines are cut";
        EXPECT_TRUE(cardOnScreen.contains(shownPart(said))) << "the message runs past the card";
    }

    // "Show theirs" shows their text and keeps the user's.
    QAbstractButton* theirs = button(QStringLiteral("Show theirs"));
    ASSERT_TRUE(theirs);
    test::click(*x, theirs->mapToGlobal(theirs->rect().center()));
    ASSERT_TRUE(waitFor([&] { return !notes.editing() && notes.open()->body.contains(QLatin1String("theirs")); }, 5000));
    ASSERT_TRUE(notes.message()) << "the user's text went with Show theirs";
    EXPECT_EQ(notes.message()->mine, std::optional<QString>(mine));
    QAbstractButton* copy = nullptr;
    const bool copyShown = waitFor([&] { return (copy = button(QStringLiteral("Save mine as a copy"))) != nullptr; }, 5000);
    keepScreen(QStringLiteral("notes-kept-") + look);
    ASSERT_TRUE(copyShown) << "the answers after Show theirs are not on screen";
    // Waited for as the answer before it: on a busy machine the box may still be laying out,
    // and till it can scroll a wheel over it is the rail's, which moves the cards sideways.
    // Their version keeps its lines above the box, so the box is short: once it scrolls, the
    // wheel over it brings the last answer into view.
    QScrollArea* box = nullptr;
    for (QWidget* w = copy->parentWidget(); w && !box; w = w->parentWidget()) box = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(box) << "the answers are not in a scroller";
    const bool throwShown = waitFor([&] {
        if (button(QStringLiteral("Throw mine away"))) return true;
        if (box->verticalScrollBar()->maximum() == 0) return false;
        test::pointTo(*x, box->viewport()->mapToGlobal(box->viewport()->rect().center()));
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
        holdFor(100);
        return false;
    }, 5000);
    EXPECT_TRUE(throwShown) << "Throw mine away is not in reach after Show theirs";
    EXPECT_EQ(QRect(card->mapToGlobal(QPoint()), card->size()), cardOnScreen) << "the wheel over the box moved the cards";
    const QPoint overBox = box->viewport()->mapToGlobal(box->viewport()->rect().center());
    ASSERT_TRUE(waitFor([&] {
        if ((copy = button(QStringLiteral("Save mine as a copy")))) return true;
        test::pointTo(*x, overBox);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 4, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 4, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
        holdFor(100);
        return false;
    }, 5000)) << "the wheel does not bring Save mine as a copy back";
    holdFor(300);
    test::click(*x, copy->mapToGlobal(copy->rect().center()));
    ASSERT_TRUE(waitFor([&] { return !notes.message(); }, 5000)) << "the copy is saved";
    QString copied;
    ASSERT_NO_FATAL_FAILURE(readTheCopy(notePath, copied));
    EXPECT_TRUE(copied.contains(QStringLiteral("- [ ] one\n my line"))) << copied.toStdString();
    QFile note(notePath);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), QByteArray("# Plan\n\ntheirs\n")) << "their text is left as it was";
}

// The bar's theme button pressed while the Notes card is open and its field has the keys:
// the look changes and the rail stays on the Notes card, its field keeping the keys, rather
// than gliding to another card.
TEST_F(AssistantOnScreen, SwitchingTheThemeLeavesTheRailWhereItWas) {
    launch();
    ASSERT_NO_FATAL_FAILURE(openAtTab(QStringLiteral("notes")));
    WorkspaceScreen* workspace = app->panelView()->findChildren<WorkspaceScreen*>().value(0);
    ASSERT_TRUE(workspace);
    NotesBody* body = nullptr;
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        body = app->panelView()->findChildren<NotesBody*>().value(0);
        if (!body || !body->field()) return false;
        field = body->field()->input();
        return field->isVisible() && QApplication::widgetAt(field->mapToGlobal(field->rect().center())) == field;
    }, 10000)) << "the Notes field is on screen";
    holdFor(600); // the rail's glide ends
    test::click(*x, field->mapToGlobal(field->rect().center()));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus() && x->activeWindow() == notchWindow(); }, 5000));
    // Then a note opened with a click on its row, as the user reads one.
    NoteRowView* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (NoteRowView* r : body->rows())
            if (r->isVisible() && QApplication::widgetAt(r->mapToGlobal(r->rect().center())) == r) row = r;
        return row != nullptr;
    }, 5000)) << "a note's row is on screen";
    test::click(*x, row->mapToGlobal(row->rect().center()));
    NotesController& notes = *app->services()->notes();
    ASSERT_TRUE(waitFor([&] { return notes.open().has_value(); }, 5000)) << "a click on the row opens it";
    holdFor(600); // the note view's slide ends
    const int before = workspace->rail()->horizontalScrollBar()->value();
    const QString themeBefore = ThemeController::shared().current() == ThemeName::dark ? "dark" : "light";
    RoundButton* theme = app->panelView()->bar()->button(PanelIcon::Kind::theme);
    ASSERT_TRUE(theme && theme->isVisible());
    test::click(*x, theme->mapToGlobal(theme->rect().center()));
    ASSERT_TRUE(waitFor([&] {
        return (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light") != themeBefore;
    }, 5000)) << "the theme button switches the look";
    holdFor(800); // any glide the switch started ends
    EXPECT_EQ(workspace->rail()->horizontalScrollBar()->value(), before) << "the rail moved";
    EXPECT_EQ(app->ctx().activeTab(), QStringLiteral("notes"));
    keepScreen(QStringLiteral("theme-switch-notes-") + themeBefore);

    // A new style builds the panel's views anew: the new rail starts on the Notes card too.
    const auto notesCardShown = [&] {
        WorkspaceScreen* now = app->panelView()->findChildren<WorkspaceScreen*>().value(0);
        if (!now) return false;
        for (TileFrame* frame : now->frames()) {
            if (!frame->isVisible()) continue;
            const QRect r(frame->mapTo(now->rail()->viewport(), QPoint()), frame->size());
            if (frame->findChild<NotesBody*>()) return now->rail()->viewport()->rect().intersects(r) && r.left() >= -4 && r.left() < 60;
        }
        return false;
    };
    ASSERT_TRUE(notesCardShown()) << "the Notes card leads the rail before";
    ThemeController::shared().chooseStyle(ThemeController::shared().style() == ThemeStyle::mono ? ThemeStyle::colourful
                                                                                                : ThemeStyle::mono);
    holdFor(800);
    EXPECT_TRUE(waitFor(notesCardShown, 3000)) << "the rebuilt rail went elsewhere";
    keepScreen(QStringLiteral("style-switch-notes-") + themeBefore);
    ThemeController::shared().chooseStyle(ThemeStyle::colourful);
}

// A new style builds the panel's views anew while the panel is open on a tab whose chip sits
// far along the tab strip: the new strip shows that chip whole, inside the strip's view, not
// cut by its edge where the new strip would start.
TEST_F(AssistantOnScreen, AStyleChangeKeepsTheActiveChipWhollyInTheStrip) {
    launch();
    // The strip's last chip, which the strip must scroll to.
    QString last;
    ASSERT_TRUE(waitFor([&] {
        WorkspaceScreen* w = app->panelView()->findChildren<WorkspaceScreen*>().value(0);
        if (!w || w->strip()->chips().isEmpty()) return false;
        last = w->strip()->chips().last()->id();
        return true;
    }, 10000));
    test::click(*x, pill());
    // Open once it has landed: while it grows the window takes clicks only where it is drawn.
    ASSERT_TRUE(waitFor([&] {
        return island()->mode() == IslandMode::expanded && app->ctx().panelOpen() && !island()->isMoving();
    }, 5000));
    WorkspaceScreen* workspace = app->panelView()->findChildren<WorkspaceScreen*>().value(0);
    ASSERT_TRUE(workspace);
    QScrollArea* strip = workspace->strip()->scroller();
    // The user walks along the strip to its last chip: a click on the farthest chip in view
    // brings the chips after it in, until the last one is chosen.
    const auto whole = [](TabChip* c, QScrollArea* s) {
        if (!c || !s) return false;
        const QRect r(c->mapTo(s->viewport(), QPoint()), c->size());
        return s->viewport()->rect().contains(r);
    };
    for (int step = 0; step < 30 && app->ctx().activeTab() != last; ++step) {
        TabChip* farthest = nullptr;
        QRect seen;
        for (TabChip* c : workspace->strip()->chips()) {
            const QRect part = QRect(c->mapTo(strip->viewport(), QPoint()), c->size()).intersected(strip->viewport()->rect());
            if (part.width() >= 8) {
                farthest = c;
                seen = part;
            }
        }
        ASSERT_TRUE(farthest);
        test::click(*x, strip->viewport()->mapToGlobal(seen.center()));
        waitFor([&] { return app->ctx().activeTab() == farthest->id(); }, 3000);
        holdFor(500); // the strip's glide ends
    }
    ASSERT_EQ(app->ctx().activeTab(), last) << "the walk along the strip";
    ASSERT_TRUE(whole(tab(last), strip)) << "the chosen chip is whole in the strip before";
    ASSERT_GT(strip->horizontalScrollBar()->value(), 0) << "the strip needs no scrolling on this screen; the case shows nothing";
    holdFor(800); // the glides end
    const QString look = ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
    ThemeController::shared().chooseStyle(ThemeController::shared().style() == ThemeStyle::mono ? ThemeStyle::colourful
                                                                                                : ThemeStyle::mono);
    // The new strip, once built and laid out.
    WorkspaceScreen* now = nullptr;
    ASSERT_TRUE(waitFor([&] {
        now = app->panelView()->findChildren<WorkspaceScreen*>().value(0);
        return now && now != workspace && now->isVisible() && now->strip()->scroller()->viewport()->width() > 100;
    }, 5000));
    EXPECT_TRUE(waitFor([&] { return whole(tab(last), now->strip()->scroller()); }, 3000))
        << "the active chip is cut by the strip's edge: strip at " << now->strip()->scroller()->horizontalScrollBar()->value();
    keepScreen(QStringLiteral("style-switch-strip-") + look);
    ThemeController::shared().chooseStyle(ThemeStyle::colourful);
}

// The assistant's box by the app's own shortcuts, another program's terminal holding the keys
// first: the talk key opens the box with the keys; the first Escape clears what was typed and
// keeps the panel open with the keys in the box; the second folds it and the terminal has the
// keys again. Words left in the box when the open-or-close key folds the panel are gone when
// the talk key opens the box again.
TEST_F(AssistantOnScreen, EscapeClearsTheBoxThenFoldsAndTheTalkKeyStartsEmpty) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    VoiceController& voice = *app->services()->voice();
    ASSERT_TRUE(term.takeKeys()) << "the terminal has the keys first";
    const auto talk = [&] {
        chord(*x, XK_m);
        return boxTakesKeys();
    };
    ASSERT_TRUE(talk()) << "the talk key gives the box the keys";
    typeText(*x, QStringLiteral("abc"));
    ASSERT_TRUE(waitFor([&] { return voice.heard() == QLatin1String("abc"); }, 5000)) << "the box reads " << voice.heard().toStdString();

    test::type(*x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return voice.heard().isEmpty() && assistantBox() && assistantBox()->text().isEmpty(); }, 5000))
        << "the first Escape left " << voice.heard().toStdString();
    holdFor(300);
    EXPECT_EQ(island()->mode(), IslandMode::expanded) << "the first Escape folded the panel";
    EXPECT_TRUE(assistantBox() && assistantBox()->hasFocus() && x->activeWindow() == notchWindow())
        << "the first Escape took the keys from the box";
    test::type(*x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed; }, 5000)) << "the second Escape folds the panel";
    EXPECT_TRUE(waitFor([&] { return term.hasKeys(); }, 5000)) << "the terminal has the keys again";

    // Words left in the box, the panel folded by its shortcut, the talk key again.
    ASSERT_TRUE(talk());
    typeText(*x, QStringLiteral("xyz"));
    ASSERT_TRUE(waitFor([&] { return voice.heard() == QLatin1String("xyz"); }, 5000));
    chord(*x, XK_space);
    ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed && term.hasKeys(); }, 5000))
        << "the open-or-close key folds the panel";
    ASSERT_TRUE(talk());
    EXPECT_TRUE(voice.heard().isEmpty()) << "the box starts with " << voice.heard().toStdString();
    EXPECT_TRUE(assistantBox() && assistantBox()->text().isEmpty());
    keepScreen(QStringLiteral("assistant-empty-box-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    typeText(*x, QStringLiteral("q"));
    EXPECT_TRUE(waitFor([&] { return voice.heard() == QLatin1String("q"); }, 5000)) << "the box reads " << voice.heard().toStdString();
    EXPECT_EQ(term.text(), QString()) << "a key meant for the box reached the terminal";
}

// The pointer resting on the pill opens the panel on the card it was left at, the terminal
// keeping the keys (a hover takes nothing); the talk key then brings the assistant's card into
// view with the keys in its box, and what is typed lands there, not in the terminal behind.
// After Escape folds the panel, the same again.
TEST_F(AssistantOnScreen, TheTalkKeyOnAPanelOpenedByHoverGivesTheBoxTheKeys) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    VoiceController& voice = *app->services()->voice();
    ASSERT_TRUE(term.takeKeys()) << "the terminal has the keys first";
    for (const char* round : {"first", "after Escape folded it"}) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(openByHover());
        EXPECT_TRUE(term.hasKeys()) << "the hover took the keys";
        chord(*x, XK_m);
        ASSERT_TRUE(boxTakesKeys())
            << "the talk key gives the box the keys, in view";
        keepScreen(QStringLiteral("talk-key-after-hover-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
        typeText(*x, QStringLiteral("hi"));
        EXPECT_TRUE(waitFor([&] { return voice.heard() == QLatin1String("hi"); }, 5000)) << "the box reads " << voice.heard().toStdString();
        EXPECT_EQ(term.text(), QString()) << "a key meant for the box reached the terminal";
        // The pointer leaves the panel, so the next round's hover is a new one.
        test::pointTo(*x, QPoint(30, 760));
        test::type(*x, XK_Escape);
        test::type(*x, XK_Escape);
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed && term.hasKeys(); }, 5000))
            << "two Escapes fold the panel and give the terminal its keys back";
    }
}

// The panel opened by the pointer on the pill, a click into the terminal folds it as the
// pointer leaves; the talk key pressed at once opens the panel with the keys in the box, and it
// stays open: the close the pointer's leaving asked for is not the talk key's panel's.
TEST_F(AssistantOnScreen, TheTalkKeyRightAfterAClickAwayFromAHoveredPanelKeepsItOpen) {
    test::OtherTerminal term(homeDir.file(QStringLiteral("terminal.txt")));
    if (!startTerminal(term)) GTEST_SKIP() << "no xterm here";
    launch();
    VoiceController& voice = *app->services()->voice();
    ASSERT_NO_FATAL_FAILURE(openByHover());
    ASSERT_TRUE(term.takeKeys()) << "a click into the terminal gives it the keys";
    chord(*x, XK_m);
    ASSERT_TRUE(boxTakesKeys())
        << "the talk key gives the box the keys";
    // Longer than the slowest close after the pointer leaves.
    holdFor(2500);
    EXPECT_EQ(island()->mode(), IslandMode::expanded) << "the panel the talk key opened folded by itself";
    typeText(*x, QStringLiteral("ok"));
    EXPECT_TRUE(waitFor([&] { return voice.heard() == QLatin1String("ok"); }, 5000)) << "the box reads " << voice.heard().toStdString();
    EXPECT_EQ(term.text(), QString()) << "a key meant for the box reached the terminal";
}

// A request that runs six tools: the box stays where it stood when the first step came, no
// step and no part of the reply is drawn over it, and the reply of several lines is on screen
// whole, inside the card.
TEST_F(AssistantOnScreen, ASixStepReplyIsReadWholeAndTheBoxStaysWhereItWas) {
    for (int i = 0; i < 6; ++i) model.calls.append({QStringLiteral("list_triggers"), "{}"});
    model.words = QStringLiteral("Done. You have no triggers yet, so nothing will run by itself today. Say a phrase like "
                                 "every hour stretch to set one, and I will remind you.");
    launch();
    openTheAssistantsBox();
    typeText(*x, QStringLiteral("what runs today"));
    ASSERT_TRUE(waitFor([&] { return assistantBox() && assistantBox()->text() == QLatin1String("what runs today"); }, 5000));
    test::type(*x, XK_Return);
    VoiceController& voice = *app->services()->voice();
    const auto boxOnScreen = [&]() -> std::optional<QRect> {
        VetraBody* body = assistantBody();
        if (!body || !body->field()) return std::nullopt;
        QLineEdit* line = body->field()->input();
        if (!line->isVisible()) return std::nullopt;
        return QRect(line->mapToGlobal(QPoint()), line->size());
    };
    const auto named = [&](const QString& prefix) {
        QList<QWidget*> out;
        if (VetraBody* body = assistantBody())
            for (QWidget* w : body->findChildren<QWidget*>())
                if (w->objectName().startsWith(prefix) && w->isVisible()) out.append(w);
        return out;
    };
    // Where the box stands in the tile as each change of the exchange has been drawn into it:
    // read in the same turn, before anything else runs, so a box laid out only later is caught.
    const auto boxInTile = [&]() -> std::optional<QRect> {
        VetraBody* body = assistantBody();
        if (!body || !body->field() || !body->field()->input()->isVisible()) return std::nullopt;
        QLineEdit* line = body->field()->input();
        return QRect(line->mapTo(body, QPoint()), line->size());
    };
    QObject watch;
    QList<QRect> boxAtChanges;
    QObject::connect(&voice, &VoiceController::changed, &watch, [&] {
        if (voice.steps().isEmpty()) return;
        if (const std::optional<QRect> r = boxInTile()) boxAtChanges.append(*r);
    });
    ASSERT_TRUE(waitFor([&] { return !named(QStringLiteral("vetra-in:step:")).isEmpty(); }, 20000)) << "no step showed";
    holdFor(600); // the box's own move in, as the exchange starts, ends
    // The card and the rail stand still: the rail's glide to the card, which the exchange
    // starts, is over, and so is the card's rise or fall as the pointer the click left on the
    // box comes to be over it or not.
    QPointer<TileFrame> card;
    for (QWidget* w = assistantBody(); w && !card; w = w->parentWidget()) card = qobject_cast<TileFrame*>(w);
    ASSERT_TRUE(card);
    const QPointer<QScrollArea> rail = app->panelView()->findChildren<WorkspaceScreen*>().value(0)->rail();
    const auto still = [&] { return card && rail && !card->lifting() && !LayerScroll::shared().pending(rail); };
    ASSERT_TRUE(waitFor(still, 10000)) << "the rail or the card never came to rest";
    const std::optional<QRect> boxAtFirstStep = boxOnScreen();
    ASSERT_TRUE(boxAtFirstStep);
    ASSERT_TRUE(waitFor([&] { return voice.reply() == model.words && !voice.busy(); }, 20000))
        << "the reply is \"" << voice.reply().toStdString() << "\"";
    QWidget* reply = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QList<QWidget*> replies = named(QStringLiteral("vetra-swap:reply"));
        reply = replies.isEmpty() ? nullptr : replies.first();
        return reply && named(QStringLiteral("vetra-in:step:")).size() == 6;
    }, 5000)) << "the six steps and the reply show";
    holdFor(900); // what comes in ends its motion
    // And all that follows the reply has come and gone: the face's cheer settles back, the
    // tile is drawn again for it, and the rail and the card stand still after that.
    ASSERT_TRUE(waitFor([&] { return !voice.mood(); }, 10000)) << "the face never settled after the reply";
    ASSERT_TRUE(waitFor(still, 10000)) << "the rail or the card never came to rest after the reply";
    keepScreen(QStringLiteral("assistant-six-steps-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    reply = named(QStringLiteral("vetra-swap:reply")).value(0);
    ASSERT_TRUE(reply);

    const std::optional<QRect> box = boxOnScreen();
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, *boxAtFirstStep) << "the box moved as the steps came";
    EXPECT_FALSE(boxAtChanges.isEmpty());
    for (const QRect& r : boxAtChanges) EXPECT_EQ(r, *boxInTile()) << "the box stood elsewhere as a step came";
    QLineEdit* line = assistantBody()->field()->input();
    EXPECT_EQ(QApplication::widgetAt(box->center()), line) << "something is drawn over the box";
    const auto onScreenRect = [](QWidget* w) {
        // The part of it that is not clipped by a scroller.
        const QRect visible = w->visibleRegion().boundingRect();
        return QRect(w->mapToGlobal(visible.topLeft()), visible.size());
    };
    for (QWidget* step : named(QStringLiteral("vetra-in:step:")))
        EXPECT_FALSE(onScreenRect(step).intersects(*box)) << "a step is drawn over the box";
    EXPECT_FALSE(onScreenRect(reply).intersects(*box)) << "the reply is drawn over the box";
    EXPECT_EQ(reply->accessibleName(), model.words);
    // Whole: as tall as its words need at its width, never cut; it shows from its first line,
    // and the wheel over it brings its last line into view, inside the card.
    EXPECT_GE(reply->height(), reply->heightForWidth(reply->width())) << "the reply's lines are cut";
    EXPECT_EQ(reply->visibleRegion().boundingRect().top(), 0) << "the reply's first line is out of sight";
    // The pointer comes over the reply to turn the wheel there, and the card rises under it
    // as a hovered card does; where the box and the card stand once risen is what the
    // scrolling must keep.
    const QPoint over = onScreenRect(reply).center();
    test::pointTo(*x, over);
    ASSERT_TRUE(waitFor([&] { return card && card->hover() && still(); }, 10000)) << "the card never rose under the pointer";
    const std::optional<QRect> boxBeforeScroll = boxOnScreen();
    const QRect cardOnScreen(card->mapToGlobal(QPoint()), card->size());
    // The tile may draw itself anew while the wheel turns (a redraw makes a new reply with the
    // reader's place kept), so the reply is looked up afresh at every read.
    const auto shownReply = [&] { return named(QStringLiteral("vetra-swap:reply")).value(0); };
    const auto readTo = [&] {
        QWidget* now = shownReply();
        return now ? now->visibleRegion().boundingRect().bottom() : -1;
    };
    const auto lastLine = [&] {
        QWidget* now = shownReply();
        return now ? now->rect().bottom() : 0;
    };
    for (int notch = 0; notch < 40 && readTo() < lastLine(); ++notch) {
        test::pointTo(*x, over);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x->xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x->flush();
        const int was = readTo();
        waitFor([&] { return readTo() != was; }, 1000);
    }
    reply = shownReply();
    ASSERT_TRUE(reply) << "the reply went from the tile as the wheel turned";
    EXPECT_EQ(readTo(), reply->rect().bottom()) << "the wheel never brought the reply's last line into view";
    EXPECT_TRUE(cardOnScreen.contains(onScreenRect(reply))) << "the reply runs past the card";
    EXPECT_EQ(boxOnScreen(), boxBeforeScroll) << "the box moved as the reply scrolled";
    keepScreen(QStringLiteral("assistant-six-steps-read-") + (ThemeController::shared().current() == ThemeName::dark ? "dark" : "light"));
    EXPECT_EQ(model.http.seen.size(), model.calls.size() + 1) << "the request was sent more than once";
}

// A save conflict in the Notes card as the app lays it out: while the box shows, the user's
// text is on screen beside it, three lines of it at least with the line typed on, drawn in the
// editor's ink inside the card. Cancel, which would only say nothing, is not offered. Escape through the real key keeps
// the panel open, the editor and the text, and takes the keys to the box's answers (ringed); a
// click takes them back to the editor, where more is typed, and the answers reached by the keys
// save all of it as a copy.
TEST_F(AssistantOnScreen, ASaveConflictKeepsTheTextInViewAndEscapeStaysWithTheEditor) {
    NotesBody* body = nullptr;
    QString notePath;
    ASSERT_NO_FATAL_FAILURE(openThePlanNote(body, notePath));
    NotesController& notes = *app->services()->notes();
    QString mine;
    ASSERT_NO_FATAL_FAILURE(editIntoAConflict(body, notePath, mine));
    holdFor(700); // the box comes in
    keepScreen(QStringLiteral("notes-conflict-text-") + look());
    QTextEdit* editor = body->detail()->editor();
    ASSERT_TRUE(editor && editor->isVisible()) << "the editor went with the conflict";
    QWidget* card = body;
    for (QWidget* w = body->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TileFrame*>(w)) card = w;
    const QRect cardOnScreen(card->mapToGlobal(QPoint()), card->size());
    const QRect editorShown = shownPart(editor->viewport());
    const double lineHeight = QFontMetricsF(editor->font()).lineSpacing();
    EXPECT_GE(editorShown.height(), 3 * lineHeight) << "the editor shows fewer than three lines beside the box";
    EXPECT_TRUE(cardOnScreen.contains(editorShown)) << "the editor runs past the card";
    // The lines the user was typing on lie inside the editor's view and are drawn there in its
    // ink (the note's first lines are a scroll away in a short card).
    const QColor ink = editor->palette().color(QPalette::Text);
    const QImage screen = test::settledFramebuffer();
    for (const QString& words : {QStringLiteral("- [ ] one"), QStringLiteral(" my line")}) {
        SCOPED_TRACE(words.toStdString());
        const std::optional<QRect> line = lineOf(editor, words);
        ASSERT_TRUE(line);
        EXPECT_TRUE(editorShown.contains(*line)) << "the line is out of the editor's view";
        EXPECT_EQ(QApplication::widgetAt(line->center()), editor->viewport()) << "something is drawn over the line";
        EXPECT_GT(pixelsNear(screen.copy(*line), ink, 40), 20) << "the line's words are not on screen";
    }
    EXPECT_EQ(noteButton(body, QStringLiteral("Cancel")), nullptr) << "Cancel is offered where it can only keep the text";
    ASSERT_TRUE(notes.message() && notes.message()->theirs);

    // Escape, the keys in the editor: the editor's, not the panel's.
    ASSERT_TRUE(editor->hasFocus());
    test::type(*x, XK_Escape);
    QAbstractButton* theirs = nullptr;
    ASSERT_TRUE(waitFor([&] {
        theirs = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return theirs && theirs->text() == QLatin1String("Show theirs");
    }, 5000)) << "Escape took the keys to " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    holdFor(400);
    EXPECT_EQ(island()->mode(), IslandMode::expanded) << "Escape in the editor folded the panel";
    EXPECT_TRUE(notes.editing()) << "Escape closed the editor";
    EXPECT_EQ(notes.editorText(), mine);
    EXPECT_EQ(FocusRing::ringed(), theirs) << "the answer with the keys shows no ring";
    EXPECT_EQ(x->activeWindow(), notchWindow()) << "Escape gave the keys away";
    keepScreen(QStringLiteral("notes-conflict-escape-") + look());

    // Back into the editor with a click, more typed there, then the answers by the keys.
    const std::optional<QRect> last = lineOf(editor, QStringLiteral(" my line"));
    ASSERT_TRUE(last);
    test::click(*x, QPoint(last->right() - 4, last->center().y()));
    ASSERT_TRUE(waitFor([&] { return editor->hasFocus(); }, 5000)) << "a click into the editor gives it the keys";
    test::type(*x, XK_End);
    typeText(*x, QStringLiteral(" more"));
    ASSERT_TRUE(waitFor([&] { return notes.editorText().endsWith(QLatin1String(" my line more")); }, 5000))
        << "the editor reads " << notes.editorText().toStdString();
    test::type(*x, XK_Escape);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == theirs; }, 5000));
    test::type(*x, XK_Tab);
    QAbstractButton* copy = nullptr;
    ASSERT_TRUE(waitFor([&] {
        copy = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return copy && copy->text() == QLatin1String("Save mine as a copy");
    }, 5000)) << "Tab from the first answer reaches the second";
    test::type(*x, XK_space);
    ASSERT_TRUE(waitFor([&] { return !notes.message() && !notes.editing(); }, 5000)) << "the copy is saved";
    QString copied;
    ASSERT_NO_FATAL_FAILURE(readTheCopy(notePath, copied));
    EXPECT_TRUE(copied.contains(QStringLiteral("- [ ] one\n my line more"))) << copied.toStdString();
    EXPECT_TRUE(waitFor([&] { return notes.open() && notes.open()->body.contains(QLatin1String("theirs")); }, 5000))
        << "the note shows " << (notes.open() ? notes.open()->body.toStdString() : std::string("nothing"));
    keepScreen(QStringLiteral("notes-conflict-settled-") + look());
}
