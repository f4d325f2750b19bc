// The card views drawn offscreen: which words and buttons each card shows, where the
// buttons lead, and the card's colours in both schemes.
#include "VetraNative/Notch/NotchCardView.h"

#include "VetraNative/Notch/NotchCardPanel.h"

#include "VetraNative/Layers/FrameClock.h"

#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"
#include "Support/HandClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

using namespace vetra;
using Card = NotchCardModel::Card;

namespace {

struct CardViewRig {
    NotchCardModel model;
    QStringList calls;
    std::unique_ptr<NotchCardView> view;

    explicit CardViewRig(const Card& card) {
        NotchCardView::Actions a;
        a.next = [this] { calls << QStringLiteral("next"); };
        a.finish = [this](bool setup) { calls << (setup ? QStringLiteral("finish setup") : QStringLiteral("finish")); };
        a.choose = [this](UpdateChoice c) { calls << QStringLiteral("choose ") + rawValue(c); };
        model.setCard(card);
        model.setShown(true);
        view = std::make_unique<NotchCardView>(model, a);
    }
    QStringList buttons() const {
        QStringList out;
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) out << b->text();
        return out;
    }
    QStringList words() const {
        QStringList out;
        for (QLabel* l : view->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    void press(const QString& title) {
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
            if (b->text() == title) return b->click();
        ADD_FAILURE() << "no button " << title.toStdString();
    }
    QImage render() {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
};

} // namespace

TEST(NotchCardView, EachCardShowsItsButtonsAndTheyLeadWhereTheySay) {
    struct Case {
        Card card;
        QStringList buttons;
        QString press;
        QStringList calls;
    };
    for (const Case& k : {
             Case{Card::tour(0), {"Skip", "Next"}, "Next", {"next"}},
             Case{Card::tour(1), {"Skip", "Next"}, "Skip", {"finish"}},
             Case{Card::tour(2), {"Skip", "Next"}, "Next", {"next"}},
             Case{Card::tour(3), {"Open Setup", "Done"}, "Open Setup", {"finish setup"}},
             Case{Card::tour(3), {"Open Setup", "Done"}, "Done", {"finish"}},
             Case{Card::whatsNew({}), {"Got it"}, "Got it", {"finish"}},
             Case{Card::updates(), {"Ask me first", "Update automatically"}, "Update automatically",
                  {"choose automatic", "finish"}},
             Case{Card::updates(), {"Ask me first", "Update automatically"}, "Ask me first", {"choose ask", "finish"}},
         }) {
        CardViewRig r(k.card);
        EXPECT_EQ(r.buttons(), k.buttons) << k.press.toStdString();
        r.press(k.press);
        EXPECT_EQ(r.calls, k.calls) << k.press.toStdString();
    }
}

TEST(NotchCardView, TourStepsShowTheirOwnWords) {
    for (int step : {0, 1, 2, 3, 7}) {
        CardViewRig r(Card::tour(step));
        const TourStep& stop = TourStep::at(step);
        EXPECT_TRUE(r.words().contains(stop.title)) << step;
        EXPECT_TRUE(r.words().contains(stop.body)) << step;
    }
    EXPECT_EQ(TourStep::at(7).title, QStringLiteral("Setup has the rest"));
    EXPECT_EQ(TourStep::at(0).title, QStringLiteral("Point at the pill"));
}

TEST(NotchCardView, ReleaseNotesListAtMostFourItemsNewestFirst) {
    const QList<WhatsNew>& all = WhatsNew::bundled();
    {
        CardViewRig r(Card::whatsNew({all[0], all[1]}));
        const QStringList words = r.words();
        EXPECT_TRUE(words.contains(QStringLiteral("New in Pindle 0.2.3")));
        EXPECT_TRUE(words.contains(QStringLiteral("A neater pill")));
        const QStringList shown{all[0].items[0], all[0].items[1], all[0].items[2], all[1].items[0]};
        for (const QString& item : shown) EXPECT_TRUE(words.contains(item)) << item.toStdString();
        for (const QString& item : all[1].items.mid(1)) EXPECT_FALSE(words.contains(item)) << item.toStdString();
    }
    {
        CardViewRig r(Card::whatsNew({all[2]}));
        for (const QString& item : all[2].items) EXPECT_TRUE(r.words().contains(item));
    }
    {
        CardViewRig r(Card::whatsNew({}));
        EXPECT_TRUE(r.words().contains(QStringLiteral("What's new")));
        EXPECT_TRUE(r.words().contains(QStringLiteral("New in Pindle ") + NotchCardView::appVersion()));
    }
}

TEST(NotchCardView, TheCardHangsBelowItsCaretInTheSchemesColours) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        CardViewRig r(Card::tour(0));
        r.model.setTop(47);
        const QRectF card = r.view->cardRect();
        EXPECT_DOUBLE_EQ(card.top(), 47 + 8);
        EXPECT_DOUBLE_EQ(card.width(), 376);
        EXPECT_DOUBLE_EQ(card.center().x(), 220);
        const QImage image = r.render();
        if (const QByteArray dir = qgetenv("VETRA_SHOT_DIR"); !dir.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(dir))
                           .filePath(scheme == ThemeName::dark ? "card-dark.png" : "card-light.png"));
        const QColor surface = TokenStyle::resolved(QStringLiteral("surface"), scheme);
        // Inside the card's padding, the caret's middle, and the window's clear top.
        EXPECT_EQ(image.pixelColor(QPoint(int(card.left()) + 8, int(card.top()) + 8)).rgb(), surface.rgb());
        EXPECT_EQ(image.pixelColor(QPoint(220, 47 + 6)).rgb(), surface.rgb());
        EXPECT_EQ(image.pixelColor(QPoint(220, 20)).alpha(), 0);
        EXPECT_EQ(image.pixelColor(QPoint(5, int(card.center().y()))).alpha(), 0);
        // The outline takes the caret and the card, not the clear window around them.
        const QRegion outline = r.view->outline(0);
        EXPECT_TRUE(outline.contains(QPoint(220, 49)));
        EXPECT_TRUE(outline.contains(card.center().toPoint()));
        EXPECT_FALSE(outline.contains(QPoint(220, 20)));
    }
    ThemeController::shared().choose(ThemePref::light);
}

TEST(NotchCardView, ANewSchemeRedrawsTheCardAtOnce) {
    ThemeController::shared().choose(ThemePref::light);
    CardViewRig r(Card::updates());
    const QRectF card = r.view->cardRect();
    const QPoint inside(int(card.left()) + 8, int(card.top()) + 8);
    EXPECT_EQ(r.render().pixelColor(inside).rgb(), TokenStyle::resolved("surface", ThemeName::light).rgb());
    ThemeController::shared().choose(ThemePref::dark);
    EXPECT_EQ(r.render().pixelColor(inside).rgb(), TokenStyle::resolved("surface", ThemeName::dark).rgb());
    ThemeController::shared().choose(ThemePref::light);
}

TEST(NotchCardView, NoCardDrawsNothingAndTakesNoClicks) {
    CardViewRig r(Card::tour(0));
    r.model.setShown(false);
    r.model.setCard(std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(r.view->outline(24).isEmpty());
    EXPECT_TRUE(r.view->findChildren<QAbstractButton*>().isEmpty());
    const QImage image = r.render();
    EXPECT_EQ(image.pixelColor(QPoint(220, 100)).alpha(), 0);
}

TEST(NotchCardView, TheCardWindowDrawsAndTakesClicksOnlyOnTheCard) {
    NotchCardModel model;
    NotchCardPanel panel(model, {});
    model.setCard(Card::tour(1));
    model.setShown(true);
    model.setTop(300);
    const QRectF card = panel.view()->cardRect();
    EXPECT_DOUBLE_EQ(card.top(), 308);
    // It grows in from nothing: no frame of it holds room the card does not draw then.
    EXPECT_FALSE(panel.mask().contains(card.center().toPoint()));
    // Once in, its corner far from the caret too, which only the card at its full size reaches.
    const QPoint far(int(card.right()) - 6, int(card.bottom()) - 6);
    EXPECT_TRUE(test::waitFor([&] { return panel.mask().contains(far); })) << "the card never came in";
    EXPECT_TRUE(panel.mask().contains(QPoint(220, 304)));     // the caret
    EXPECT_FALSE(panel.mask().contains(QPoint(220, 100)));    // the clear window above
    EXPECT_FALSE(panel.mask().contains(QPoint(220, 690)));    // and below
    panel.moveTo(QPointF(420, 0));
    EXPECT_EQ(panel.pos(), QPoint(420, 0));
}

TEST(NotchCardView, ACardOnScreenGlidesToTheIslandsNewOutline) {
    CardViewRig r(Card::tour(1));
    r.view->show();
    const double from = r.view->cardRect().top();
    r.model.setTop(400);
    QApplication::processEvents();
    // Still on its way right after the change, and at the new place once it settles.
    EXPECT_LT(r.view->cardRect().top(), 408);
    EXPECT_GE(r.view->cardRect().top(), from);
    QElapsedTimer waited;
    waited.start();
    while (r.view->cardRect().top() != 408 && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_DOUBLE_EQ(r.view->cardRect().top(), 408);
}

TEST(NotchCardView, TheNextStepSwapsItsRowAndMovesTheDotsWithTheSkinsMotion) {
    struct Case {
        Skin skin;
        bool reduceMotion;
        bool moves;     // the row swaps and the dots move over time
        double settles; // seconds until both are done
    };
    const QList<double> step1{6, 16, 6, 6};
    for (const Case& k : {Case{Skin::og, false, true, 1.5}, Case{Skin::og, true, true, 0.2},
                          Case{Skin::eink, false, false, 0}}) {
        test::HandClock time;
        Theme::setSkin(k.skin);
        ThemeController::shared().reduceMotionSetting = [k] { return k.reduceMotion; };
        CardViewRig r(Card::tour(0));
        r.view->show();
        QApplication::processEvents();
        EXPECT_EQ(r.view->dotWidths(), (QList<double>{16, 6, 6, 6}));
        QWidget* before = r.view->findChildren<QAbstractButton*>().value(0);

        r.model.setCard(Card::tour(1));
        // The card keeps its frame: only the step's parts change.
        const QStringList words = r.words();
        EXPECT_TRUE(words.contains(TourStep::at(1).title)) << int(k.skin);
        EXPECT_FALSE(words.contains(TourStep::at(0).title)) << "the old row is only a picture now";
        if (k.moves) {
            time.frames(0.05);
            ASSERT_TRUE(r.view->stepSwap()) << k.reduceMotion;
            if (const QByteArray dir = qgetenv("VETRA_SHOT_DIR"); !dir.isEmpty())
                r.render().save(QDir(QString::fromLocal8Bit(dir)).filePath(k.reduceMotion ? "step-fade.png" : "step-swap.png"));
            EXPECT_GT(*r.view->stepSwap(), 0);
            EXPECT_LT(*r.view->stepSwap(), 1);
            const QList<double> mid = r.view->dotWidths();
            EXPECT_GT(mid[0], 6);
            EXPECT_LT(mid[0], 16);
            EXPECT_GT(mid[1], 6);
            EXPECT_LT(mid[1], 16);
            time.frames(k.settles);
        } else {
            EXPECT_FALSE(r.view->stepSwap()) << "a still skin changes steps at once";
        }
        EXPECT_FALSE(r.view->stepSwap());
        EXPECT_EQ(r.view->dotWidths(), step1);
        for (QLabel* l : r.view->findChildren<QLabel*>()) EXPECT_TRUE(l->isVisible()) << l->text().toStdString();
        EXPECT_EQ(r.buttons(), (QStringList{"Skip", "Next"}));
        EXPECT_NE(r.view->findChildren<QAbstractButton*>().value(0), before) << "the buttons are the new step's";
        r.press(QStringLiteral("Next"));
        EXPECT_EQ(r.calls, QStringList{"next"});
    }
}

TEST(NotchCardView, AStepChangeWhileTheRowStillSwapsLandsOnTheLastStep) {
    test::HandClock time;
    CardViewRig r(Card::tour(1));
    r.view->show();
    QApplication::processEvents();
    r.model.setCard(Card::tour(2));
    time.frames(0.05);
    r.model.setCard(Card::tour(3));
    time.frames(1.5);
    EXPECT_FALSE(r.view->stepSwap());
    EXPECT_EQ(r.view->dotWidths(), (QList<double>{6, 6, 6, 16}));
    EXPECT_EQ(r.buttons(), (QStringList{"Open Setup", "Done"}));
    EXPECT_TRUE(r.words().contains(TourStep::at(3).title));
    EXPECT_FALSE(r.words().contains(TourStep::at(2).title));
}
