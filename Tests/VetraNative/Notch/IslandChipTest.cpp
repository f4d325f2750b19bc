#include "IslandFixture.h"
#include "VetraNative/Notch/IslandAskRow.h"
#include "VetraNative/Notch/IslandGel.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraCore/Support/Text.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

namespace vetra {
namespace {

// A screen under a 32-point top panel: pill height 32, so the chip's text starts at 34.
class IslandChipTest : public IslandFixture {
protected:
    IslandChipTest() : IslandFixture(32, 3000) {}

    static IslandView::PeekLine notice(const QString& title, const QString& sub = {}) {
        IslandView::PeekLine line;
        line.title = title;
        line.sub = sub;
        line.tone = NoticeGlow::Tone::info();
        return line;
    }
    // A new card's buttons take answers once its guard has passed, and show so once their
    // fade has run.
    void untilReady() {
        QElapsedTimer waited;
        waited.start();
        while (!view->askRow().ready() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(view->askRow().ready());
        step(0.3);
    }
    static IslandView::PeekLine ask(bool hold, std::optional<QString> more = std::nullopt) {
        IslandView::PeekLine line = notice("Claude wants to run a command",
                                           "rm -rf build && cmake -S . -B build && ninja -C build -j3 all the things");
        line.ask = true;
        line.yes = "Approve";
        line.no = "Deny";
        line.hold = hold;
        line.more = std::move(more);
        line.tone = NoticeGlow::Tone::needsYou();
        return line;
    }
};

TEST_F(IslandChipTest, PeekHeightsFollowTheTextAndTheAnswerRow) {
    struct Case {
        const char* name;
        IslandView::PeekLine line;
        double height, ink;
    };
    const Case cases[] = {
        {"a notice without sub text takes one line's height", notice("Build finished"), 91, 75},
        {"an ask with two sub lines", ask(false), 148, 132},
    };
    for (const auto& c : cases) {
        view->to(IslandMode::collapsed, true);
        view->setPeek(c.line);
        EXPECT_EQ(view->geometry().peek.height, c.height) << c.name;
        EXPECT_EQ(view->geometry().peekInk, c.ink) << c.name;
    }
    // The answer row's top is 104 below the top edge (34 + 60 + 10); y grows upwards.
    EXPECT_DOUBLE_EQ(view->height() - view->askRow().buttons()[0]->frame().bottom(), 104);
}

TEST_F(IslandChipTest, AnOpenChipNeverShrinksForTheNextLine) {
    view->setPeek(notice("A rather long notice title that takes room"));
    view->to(IslandMode::peek, true);
    const double wide = view->geometry().peek.width();
    view->setPeek(notice("Short"));
    EXPECT_EQ(view->geometry().peek.width(), wide);
    view->to(IslandMode::collapsed, true);
    view->setPeek(notice("Short"));
    EXPECT_LT(view->geometry().peek.width(), wide);
}

TEST_F(IslandChipTest, AnswerRowReadsDenyMoreApproveAndHitsWithItsMargins) {
    view->setPeek(ask(true, QString("Always")));
    view->to(IslandMode::peek, true);
    untilReady();
    const auto [no, more, yes] = view->askRow().buttons();
    EXPECT_EQ(view->askRow().approveLabel()->string(), "Hold to approve");
    EXPECT_EQ(yes->frame().width(), IslandLead::answerWidth("Hold to approve") + 18);
    EXPECT_DOUBLE_EQ(more->frame().left(), no->frame().right() + 6);
    EXPECT_DOUBLE_EQ(yes->frame().left(), more->frame().right() + 6);
    const double y = view->height() - yes->frame().center().y();
    EXPECT_EQ(view->answer({yes->frame().left() - 2, y}), true);
    EXPECT_EQ(view->answer({yes->frame().left() - 3, y}), std::nullopt);
    EXPECT_EQ(view->answer(middle(no)), false);
    view->to(IslandMode::collapsed, true);
    EXPECT_EQ(view->answer(middle(yes)), std::nullopt) << "only in peek";
}

TEST_F(IslandChipTest, AskCardShowsItsButtonsBelowThePill) {
    view->setPeek(ask(false));
    view->to(IslandMode::peek, true);
    untilReady();
    const QImage shot = view->renderToImage(2);
    // Just inside the button's left end, clear of its word.
    auto colourAt = [&](const LayerPtr& layer) {
        const QPointF p = middle(layer) - QPointF(layer->frame().width() / 2 - 5, 0);
        return shot.pixelColor(int(p.x() * 2), int(p.y() * 2));
    };
    const auto [no, more, yes] = view->askRow().buttons();
    const QColor approve = colourAt(yes), deny = colourAt(no);
    EXPECT_GT(approve.lightness(), 200) << "approve is a white button";
    EXPECT_LT(deny.lightness(), 80) << "deny is a faint one on the black chip";
    EXPECT_EQ(deny.alpha(), 255);
    EXPECT_TRUE(more->hidden());
    // Both sit inside the peek shape, under the pill's row.
    const Shape peek = view->geometry().peek;
    EXPECT_GE(no->frame().left(), peek.left);
    EXPECT_LE(yes->frame().right(), peek.right);
    EXPECT_GT(view->height() - no->frame().bottom(), NotchLayout::pillHeight());
}

TEST_F(IslandChipTest, ClicksAnswerOnceAndApprovingMayNeedAFullHold) {
    std::vector<bool> answers;
    view->onAnswer = [&](bool yes) { answers.push_back(yes); };
    view->setPeek(ask(false));
    view->to(IslandMode::peek, true);
    untilReady();
    mouse(QEvent::MouseButtonPress, middle(view->askRow().buttons()[0]));
    mouse(QEvent::MouseButtonRelease, middle(view->askRow().buttons()[0]));
    mouse(QEvent::MouseButtonRelease, middle(view->askRow().buttons()[0]));
    EXPECT_EQ(answers, std::vector<bool>{false}) << "deny answers at once, and once";
    EXPECT_FALSE(view->isAsking());

    answers.clear();
    view->setPeek(ask(true));
    untilReady();
    const LayerPtr yes = view->askRow().buttons()[2];
    mouse(QEvent::MouseButtonPress, middle(yes));
    EXPECT_TRUE(view->isHolding());
    mouse(QEvent::MouseButtonRelease, middle(yes)); // let go early
    EXPECT_FALSE(view->isHolding());
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(view->isAsking()) << "the row stays up";

    mouse(QEvent::MouseButtonPress, middle(yes));
    QElapsedTimer waited;
    waited.start();
    while (answers.empty() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(answers, std::vector<bool>{true}) << "a full hold approves without a release";
    EXPECT_GE(waited.elapsed(), 850);
    EXPECT_EQ(view->askRow().approveLabel()->string(), QString(QChar(0x2713)));
    mouse(QEvent::MouseButtonRelease, middle(yes));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

// Cards of very different words, one after the other: one card size and one place for
// each answer, so a pointer left where it was is over the same button on the next card.
// A tool's long name gives way before the folder and the question mark.
TEST_F(IslandChipTest, EveryAskCardHasItsAnswersInOnePlace) {
    const auto card = [](const QString& title, const QString& end, const QString& sub) {
        IslandView::PeekLine line = ask(false);
        line.title = title + end;
        line.titleEnd = end;
        line.sub = sub;
        return line;
    };
    const IslandView::PeekLine lines[] = {
        card("Claude Code: allow Bash", " in shop?", "ls"),
        card("Claude Code: allow Bash", " in shop?", "cat \u2066long-file-name\u2069 | grep -v something | sort | uniq -c | sort -rn | head -n 40 && echo done"),
        card("Codex: allow \u201CWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\u201D", " in webshop?", "x"),
        card("Claude Code: allow this", "?", ""),
    };
    std::optional<QRectF> yesAt, noAt;
    std::optional<double> width, height;
    for (const IslandView::PeekLine& line : lines) {
        view->to(IslandMode::collapsed, true);
        view->setPeek(line);
        view->to(IslandMode::peek, true);
        const auto [no, more, yes] = view->askRow().buttons();
        if (!yesAt) {
            yesAt = yes->frame();
            noAt = no->frame();
            width = view->geometry().peek.width();
            height = view->geometry().peek.height;
        }
        EXPECT_EQ(yes->frame(), *yesAt) << line.title.toStdString();
        EXPECT_EQ(no->frame(), *noAt) << line.title.toStdString();
        EXPECT_EQ(view->geometry().peek.width(), *width) << line.title.toStdString();
        EXPECT_EQ(view->geometry().peek.height, *height) << line.title.toStdString();
        EXPECT_TRUE(view->chip().title()->string().endsWith(line.titleEnd)) << view->chip().title()->string().toStdString();
    }
    // Approve ends the row at the right of the card, deny just before it.
    EXPECT_DOUBLE_EQ(noAt->right() + 6, yesAt->left());
    EXPECT_LE(yesAt->right(), view->geometry().peek.right);
    EXPECT_GT(yesAt->left(), view->geometry().width / 2);
}

// A title too long for the card gives way in its tool's name before its folder and its
// question mark; a folder too long itself keeps two fifths of the width, so the name keeps a
// start.
TEST_F(IslandChipTest, ALongTitleKeepsItsFolderAndSomeOfItsName) {
    const QString name = Text::keptLeftToRight(QStringLiteral("mcp__github__create_pull_request_with_reviewers"));
    const auto withoutMarks = [](QString text) {
        for (char16_t m : {u'\u2066', u'\u2069', u'\u202C', u'\u202D'})
            text.remove(QChar(m));
        return text;
    };
    struct Case {
        const char* name;
        QString folder;
        QString kept; // what the shown title ends with
    };
    const Case cases[] = {
        {"a short folder", QStringLiteral("shop"), QStringLiteral(" in ") + Text::keptLeftToRight(QStringLiteral("shop")) + "?"},
        {"a long folder", QStringLiteral("payments-service-with-a-long-name-too"), QStringLiteral("?")},
    };
    for (const Case& c : cases) {
        IslandView::PeekLine line = ask(false);
        line.titleEnd = QStringLiteral(" in ") + Text::keptLeftToRight(c.folder) + "?";
        line.title = QStringLiteral("Claude Code: allow ") + name + line.titleEnd;
        view->to(IslandMode::collapsed, true);
        view->setPeek(line);
        const QString shown = view->chip().title()->string();
        EXPECT_TRUE(shown.endsWith(c.kept)) << c.name << ": " << shown.toStdString();
        EXPECT_TRUE(withoutMarks(shown).contains(QStringLiteral("allow mcp"))) << c.name << ": " << shown.toStdString();
        EXPECT_TRUE(withoutMarks(shown).contains(QStringLiteral(" in ") + c.folder.left(8))) << c.name;
        // Every isolate and override the cut opened is closed again.
        EXPECT_EQ(Text::closeMarks(shown), shown) << c.name;
        // It ends before the card's content does, where approve ends.
        EXPECT_LE(view->chip().title()->frame().left() +
                      QFontMetricsF(Theme::font(Theme::Face::display, 15, 600)).horizontalAdvance(shown),
                  view->askRow().buttons()[2]->frame().right() + 1)
            << c.name;
    }
}

// A new card takes no answer as it comes. While its buttons wait they show faded; a click
// then, on a button or on the card, answers nothing; a press that began before they were
// ready, or on the card before it, never answers when let go; once ready a click answers.
TEST_F(IslandChipTest, ANewCardTakesNoAnswerUntilItsButtonsAreReady) {
    std::vector<bool> answers;
    int cardClicks = 0;
    view->onAnswer = [&](bool yes) { answers.push_back(yes); };
    view->onPillClick = [&] { ++cardClicks; };
    view->setPeek(ask(false));
    view->to(IslandMode::peek, true);
    const auto [no, more, yes] = view->askRow().buttons();
    EXPECT_FALSE(view->askRow().ready());
    for (const LayerPtr& button : {yes, no})
        EXPECT_DOUBLE_EQ(button->opacity(), IslandAskRow::waitingOpacity);
    EXPECT_GE(view->askRow().guard(), 0.5);
    const QPointF title = middle(view->chip().title());
    for (const QPointF at : {middle(yes), middle(no), title}) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    EXPECT_TRUE(answers.empty()) << "a click as the card came answered it";
    EXPECT_EQ(cardClicks, 0) << "a click on the card as it came answered it in the terminal";
    EXPECT_TRUE(view->isAsking());

    mouse(QEvent::MouseButtonPress, middle(yes)); // begun while the buttons wait
    untilReady();
    for (const LayerPtr& button : {yes, no})
        EXPECT_DOUBLE_EQ(button->opacity(), 1.0);
    mouse(QEvent::MouseButtonRelease, middle(yes));
    EXPECT_TRUE(answers.empty()) << "a press begun before the buttons were ready answered";

    mouse(QEvent::MouseButtonPress, middle(no)); // begun on this card ...
    view->setPeek(ask(false));                   // ... which the next one replaces
    untilReady();
    mouse(QEvent::MouseButtonRelease, middle(no));
    EXPECT_TRUE(answers.empty()) << "a press begun on the last card answered the next";

    mouse(QEvent::MouseButtonPress, middle(no));
    mouse(QEvent::MouseButtonRelease, middle(no));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

// A click that went to a card stays that card's: once the card is answered, the rest of it
// (the second click of a double click, the release after a completed hold) is no click on the
// pill, which would open the panel under the pointer. A new click after that reaches the pill.
TEST_F(IslandChipTest, WhatWasMeantForAnAnsweredCardNeverClicksThePill) {
    struct Case {
        const char* name;
        bool hold;
        std::function<void(QPointF)> act;
        int pillClicks;
    };
    const auto click = [this](QPointF at) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    };
    const Case cases[] = {
        {"a double click on approve", false,
         [this, click](QPointF at) {
             click(at);
             mouse(QEvent::MouseButtonDblClick, at);
             mouse(QEvent::MouseButtonRelease, at);
         },
         0},
        {"a double click whose second press comes as a press and a double click", false,
         [this, click](QPointF at) {
             click(at);
             mouse(QEvent::MouseButtonPress, at);
             mouse(QEvent::MouseButtonDblClick, at);
             mouse(QEvent::MouseButtonRelease, at);
         },
         0},
        {"a completed hold let go", true,
         [this](QPointF at) {
             mouse(QEvent::MouseButtonPress, at);
             QElapsedTimer waited;
             waited.start();
             while (view->isAsking() && waited.elapsed() < 5000)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
             mouse(QEvent::MouseButtonRelease, at);
         },
         0},
        {"a click, then a click of its own", false,
         [this, click](QPointF at) {
             click(at);
             click(at);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> answers;
        int pillClicks = 0;
        view->onAnswer = [&](bool yes) { answers.push_back(yes); };
        view->onPillClick = [&] { ++pillClicks; };
        view->setPeek(ask(c.hold));
        view->to(IslandMode::peek, true);
        untilReady();
        c.act(middle(view->askRow().buttons()[2]));
        EXPECT_EQ(answers, std::vector<bool>{true});
        EXPECT_EQ(pillClicks, c.pillClicks);
    }
}

TEST_F(IslandChipTest, TheAquaSkinsAnswersAreGelsAndApprovingPulsesUntilAnswered) {
    auto pulsing = [](const LayerPtr& button) {
        for (const LayerPtr& sub : button->sublayers())
            if (sub->name() == IslandGel::pulseName) return true;
        return false;
    };
    const Skin was = Theme::skin();
    Theme::setSkin(Skin::aqua);
    view->setPeek(ask(false));
    view->to(IslandMode::peek, true);
    const auto [no, more, yes] = view->askRow().buttons();
    EXPECT_TRUE(pulsing(yes));
    EXPECT_FALSE(pulsing(no));
    EXPECT_FALSE(no->contents().isNull()) << "deny wears a white gel";
    EXPECT_EQ(view->askRow().approveLabel()->foregroundColor(), QColor(Qt::black));
    view->endAsk();
    EXPECT_FALSE(pulsing(yes));

    Theme::setSkin(Skin::og);
    view->setPeek(ask(false));
    EXPECT_TRUE(yes->contents().isNull()) << "other skins strip the gel";
    EXPECT_FALSE(pulsing(yes));
    Theme::setSkin(was);
}

} // namespace
} // namespace vetra
