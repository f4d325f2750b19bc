// The tour's card as it grows in under the pill and fades out again, under xcompmgr with and
// without its shadows (neither casts one of a see-through window) and under picom's (which the
// card's window asks for none): in every frame, round the
// card and in its clear corners and the band beside its caret, the window beneath shows as it
// is. No shade of the card's own shadow around the smaller card it draws while it grows, and
// none of a rectangle.
#include "FrameDesk.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/NotchCardPanel.h"
#include "VetraNative/Notch/NotchCardView.h"
#include "VetraNative/Shell/ShellActions.h"

#include "../Notch/Window/XTestInput.h"
#include "Support/HeldFrames.h"
#include "Support/Shots.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>

using namespace vetra;
using namespace vetra::test;

namespace {

NotchCardPanel* shownCardWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<NotchCardPanel*>(w); panel && panel->isVisible()) return panel;
    return nullptr;
}

// Whether `pixel` is the desk's colour under a shade: each channel the desk's, darkened by one
// share (a shadow is black laid over it), within a step of rounding. Black itself (the pill)
// and the card's own colours are not.
bool shaded(QRgb pixel, QRgb desk) {
    const double share = double(qGreen(pixel)) / qGreen(desk);
    if (share < 0.3 || share > 0.97) return false;
    return std::abs(qRed(pixel) - share * qRed(desk)) <= 3 &&
           std::abs(qBlue(pixel) - share * qBlue(desk)) <= 3;
}

class TourCardFrames : public FramesUnder {
protected:
    // One frame: beside the smallest card the frame can hold (the card at rest drawn at its
    // smallest, 0.94, about its caret), up to 24 points past the card at rest, no shade; the
    // pill and the room its own shadow takes aside.
    void judge(const char* when, AppOnDesk& desk, NotchCardPanel* cards, QStringList& wrong, int frame) {
        const QRect area = deskBand();
        const QImage screen = heldFramebuffer(area, true, {cards});
        const QRgb desk_ = screen.pixel(2, screen.height() - 3);
        const NotchCardView* view = cards->view();
        const QRectF card = view->cardRect().translated(cards->frame().topLeft());
        const QPointF anchor(card.center().x(), card.top() - NotchCardView::caretSize.height());
        QTransform smallest;
        smallest.translate(anchor.x(), anchor.y());
        smallest.scale(0.94, 0.94);
        smallest.translate(-anchor.x(), -anchor.y());
        QPainterPath body;
        body.addRect(card.adjusted(2, 2, -2, -2));
        const QRegion core(smallest.map(body).toFillPolygon().toPolygon());
        const QRegion judged = grownBy(QRegion(card.toAlignedRect()), 24) - core - desk.pill(24);
        const FoundPixels found = pixelsIn(screen, area, judged, [&](QRgb c) { return shaded(c, desk_); });
        if (found.count == 0) return;
        noteWrongFrame(
            wrong, screen, "tour", GetParam(), when, frame,
            QStringLiteral("%1 shaded round the card (first %2)").arg(found.count).arg(found.first));
    }
};

} // namespace

TEST_P(TourCardFrames, EveryFrameOfTheCardsComingAndGoingLeavesItsSurroundingsAsTheyAre) {
    AppOnDesk desk;
    ASSERT_TRUE(desk.start()) << "the app never came up on the desk";
    SteppedAnimations clock;
    QStringList wrong;
    // The card comes twice: a window made anew each time the tour starts.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ShellActions::replayTour(desk.app->ctx().shell);
        NotchCardPanel* cards = nullptr;
        ASSERT_TRUE(waitFor([&] { return (cards = shownCardWindow()) != nullptr; })) << "no tour card";
        for (int frame = 1; frame <= 40; ++frame) {
            clock.step(16);
            judge("coming", desk, cards, wrong, frame);
        }
        QPointer<QAbstractButton> skip;
        for (QAbstractButton* b : cards->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("Skip")) skip = b;
        ASSERT_TRUE(skip) << "no \"Skip\" on the tour card";
        click(*X11Connection::shared(), skip->mapToGlobal(skip->rect().center()));
        // The card goes as one picture: its buttons hide as it starts.
        ASSERT_TRUE(waitFor([&] { return !skip || !skip->isVisible(); })) << "the tour card never went";
        for (int frame = 1; frame <= 30 && shownCardWindow(); ++frame) {
            clock.step(16);
            if (NotchCardPanel* still = shownCardWindow()) judge("going", desk, still, wrong, frame);
        }
        ASSERT_TRUE(waitFor([&] { return shownCardWindow() == nullptr; })) << "the tour card stayed";
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 8).join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Xcompmgr, TourCardFrames,
                         ::testing::Values(Compositing::xcompmgr, Compositing::xcompmgrShadows),
                         [](const auto& info) { return std::string(compositingName(info.param)); });

// And under picom's shadows, with no settings at all and with Debian's sample settings, which
// shadow every window that does not ask for none.
INSTANTIATE_TEST_SUITE_P(Picom, TourCardFrames, ::testing::Values(Compositing::picomBare, Compositing::picomSample),
                         [](const auto& info) { return std::string(compositingName(info.param)); });
