// A file dragged out of the island and brought back over it, with the pointer of a private X
// server: the drag is the island's own, so the island takes none of it back (no drop target
// look, no drop), as a person dropping it back where it came from would expect.
#include "XTestInput.h"

#include "Support/EventLoop.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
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

    const QRectF file = *card->frame(0);
    const QPoint start =
        view.mapToGlobal(QPointF(file.center().x(), view.height() - file.center().y()).toPoint());
    const QPoint away = view.mapToGlobal(QPoint(view.width() / 2, view.height() + 150));
    ASSERT_FALSE(QRect(view.mapToGlobal(QPoint(0, 0)), view.size()).contains(away));

    // The moves that carry the drag out and back run from timers, inside the drag's own loop.
    bool released = false;
    test::pointTo(*x, start);
    test::turnTheLoop();
    press(*x, true);
    test::turnTheLoop();
    QTimer::singleShot(300, [&] { test::pointTo(*x, away); });
    QTimer::singleShot(700, [&] { test::pointTo(*x, start + QPoint(0, 4)); });
    QTimer::singleShot(1000, [&] { test::pointTo(*x, start + QPoint(2, 2)); });
    QTimer::singleShot(1300, [&] {
        press(*x, false);
        released = true;
    });
    test::pointTo(*x, start + QPoint(12, 0)); // past three points: the drag starts
    ASSERT_TRUE(test::waitFor([&] { return released; }));
    test::turnTheLoop();

    EXPECT_GE(enters.count, 1) << "the drag came back over the island";
    EXPECT_EQ(dragsOver, 0) << "no drop target look for its own file";
    EXPECT_EQ(drops, 0) << "its own file is not taken back";
    FrameClock::shared().flush();
}
