#include "IslandFixture.h"
#include "VetraNative/Notch/IslandGel.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Theme/Theme.h"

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
    mouse(QEvent::MouseButtonPress, middle(view->askRow().buttons()[0]));
    mouse(QEvent::MouseButtonRelease, middle(view->askRow().buttons()[0]));
    mouse(QEvent::MouseButtonRelease, middle(view->askRow().buttons()[0]));
    EXPECT_EQ(answers, std::vector<bool>{false}) << "deny answers at once, and once";
    EXPECT_FALSE(view->isAsking());

    answers.clear();
    view->setPeek(ask(true));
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
