// A file dragged out of the island and brought back over it, with the pointer of a private X
// server: the drag is the island's own, so the island takes none of it back (no drop target
// look, no drop), as a person dropping it back where it came from would expect.
#include "XTestInput.h"

#include "Support/EventLoop.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QDrag>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace vetra;

namespace {

// A shelf card whose files sit side by side, 40 points each, in the rectangle it is shown in.
struct DragBackShelfCard : IslandShelfCard {
    LayerPtr root = Layer::create();
    QRectF rect;
    int count = 0;
    LayerPtr layer() const override { return root; }
    void show(const Look&, const QList<ShelfPeekFile>& files, std::optional<int>, bool,
              const QRectF& in) override {
        rect = in;
        count = int(files.size());
    }
    void hide() override { count = 0; }
    std::optional<QRectF> frame(int index) const override {
        return QRectF(rect.left() + 40 * index, rect.top(), 40, rect.height());
    }
    std::optional<Hit> hit(QPointF p) const override {
        for (int i = 0; i < count; ++i)
            if (frame(i)->contains(p)) return Hit{Hit::Kind::file, i};
        if (rect.contains(p)) return Hit{Hit::Kind::open, 0};
        return std::nullopt;
    }
    double filesWidth(const QList<ShelfPeekFile>&, bool, double) const override { return 240; }
    QImage badge(int) const override { return {}; }
};

// Counts the drag events that reach a widget, taken or not.
struct DragEnters : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::DragEnter) ++count;
        return false;
    }
};

void press(X11Connection& x, bool down) {
    xcb_test_fake_input(x.xcb(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    x.flush();
}

} // namespace

TEST(IslandDragBack, AFileDraggedOutAndBackIsNotTakenBack) {
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->hasXTest());
    const NotchMetrics metrics{false, 0, 24, 1440};
    NotchLayout::fit(metrics);
    IslandView view(metrics);
    view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    view.move(100, 100);
    auto card = std::make_shared<DragBackShelfCard>();
    view.setShelfCard(card);
    view.setShelfPeek(IslandShelfCard::Look::files(), {{"1", "a.txt", QUrl::fromLocalFile("/tmp/a.txt")}},
                      std::nullopt, false);
    view.to(IslandMode::peek, true);
    int dragsOver = 0, drops = 0;
    view.onFileDrag = [&] { ++dragsOver; };
    view.onFileDrop = [&](const QList<QUrl>&) {
        ++drops;
        return true;
    };
    DragEnters enters;
    view.installEventFilter(&enters);
    view.show();
    ASSERT_TRUE(test::waitFor(
        [&] { return view.isVisible() && view.windowHandle() && view.windowHandle()->isExposed(); }));
    test::turnTheLoop();

    // Points on the screen from where the server has the window: Qt's own idea of its place
    // can lag behind the window manager's move.
    const QPoint origin = test::serverOrigin(*x, view);
    const QRectF file = *card->frame(0);
    const QPoint start = origin + QPointF(file.center().x(), view.height() - file.center().y()).toPoint();
    const QPoint away = origin + QPoint(view.width() / 2, view.height() + 150);
    ASSERT_FALSE(QRect(origin, view.size()).contains(away));

    // The press waits until the server has the pointer in the island's window, where it will
    // deliver it.
    test::pointTo(*x, start);
    ASSERT_TRUE(test::waitFor([&] { return test::pointerIn(*x, xcb_window_t(view.winId())); }));
    test::turnTheLoop();
    press(*x, true);
    test::turnTheLoop();

    // The moves that carry the drag out and back run inside the drag's own loop, each once the
    // one before has shown: the drag begun, the pointer out of the island's window, the drag
    // back over the island.
    enum class Step { starting, out, back, release, done };
    Step step = Step::starting;
    int entersBefore = 0;
    int backEnters = 0;
    QElapsedTimer inStep;
    inStep.start();
    const auto next = [&](Step s) {
        step = s;
        inStep.restart();
    };
    // A move the drag did not answer is given up on after a while, so a broken drag ends the
    // case (and fails it) instead of holding the pointer.
    constexpr int giveUpMs = 30000;
    QTimer steps;
    steps.setInterval(30);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case Step::starting:
            if (view.findChild<QDrag*>() || inStep.elapsed() > giveUpMs) {
                test::pointTo(*x, away);
                next(Step::out);
            }
            break;
        case Step::out:
            if (!test::pointerIn(*x, xcb_window_t(view.winId())) || inStep.elapsed() > giveUpMs) {
                entersBefore = enters.count;
                test::pointTo(*x, start + QPoint(0, 4));
                next(Step::back);
            }
            break;
        case Step::back:
            if (enters.count > entersBefore || inStep.elapsed() > giveUpMs) {
                backEnters = enters.count - entersBefore;
                test::pointTo(*x, start + QPoint(2, 2));
                next(Step::release);
            }
            break;
        case Step::release:
            press(*x, false);
            next(Step::done);
            break;
        case Step::done:
            break;
        }
    });
    steps.start();
    test::pointTo(*x, start + QPoint(12, 0)); // past three points: the drag starts
    ASSERT_TRUE(test::waitFor([&] { return step == Step::done && !view.findChild<QDrag*>(); }, 4 * giveUpMs));
    steps.stop();
    test::turnTheLoop();

    EXPECT_GE(backEnters, 1) << "the drag came back over the island";
    EXPECT_EQ(dragsOver, 0) << "no drop target look for its own file";
    EXPECT_EQ(drops, 0) << "its own file is not taken back";
    FrameClock::shared().flush();
}
