// The summary tile in a window on a private X server, beside another tile, while the session
// list changes: a change shows in the row it changes, in place, and the window repaints that
// row alone; rows that did not change keep their widgets and get no paint, and the tile beside
// it is left alone.
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Summary/Views/SummaryViews.h"
#include "VetraNative/Theme/ThemeController.h"

#include "../SummaryRig.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWindow>
#include <xcb/xcb.h>

using namespace vetra;
using namespace vetra::test;

namespace {

// Every paint the application delivers, by widget, in window coordinates.
struct WindowPaints : QObject {
    QHash<const QObject*, QRegion> byWidget;
    QRegion all;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        const QRegion r = static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(w->window(), QPoint(0, 0)));
        byWidget[o] += r;
        all += r;
        return false;
    }
    bool painted(const QObject* o) const { return byWidget.contains(o); }
    // Which widgets painted where, for a failure's message.
    std::string list() const {
        std::string out;
        for (auto it = byWidget.cbegin(); it != byWidget.cend(); ++it) {
            const QRect r = it.value().boundingRect();
            out += std::string(it.key()->metaObject()->className()) + " " + it.key()->objectName().toStdString() + " " +
                   std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height()) + "\n";
        }
        return out;
    }
};

// A tile of another kind beside the summary: it paints its ground, nothing changes in it.
struct StillTile : QWidget {
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(220, 240, 235));
    }
};

// The root window's pixels over `rect` (root coordinates), as the X server holds them.
QImage serverPixels(const QRect& rect) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    // Everything Qt asked of the server has been done first.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                      uint16_t(rect.height()), ~0u),
        nullptr);
    if (!reply) return {};
    QImage image;
    if (xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4)
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), QImage::Format_RGB32).copy();
    free(reply);
    return image;
}

// The box of the pixels that differ between two pictures of one size.
QRect changedPixels(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

LiveSession working(const char* id, double ago) {
    LiveSession s = summarySession(id, LiveActivity::thinking, std::nullopt);
    s.lastActivityAt = kTileNow - ago;
    return s;
}

struct SummaryWindow {
    SummaryRig rig;
    QWidget window;
    TileFrame* frame = nullptr;
    StillTile* beside = nullptr;
    SummaryBody* body = nullptr;

    SummaryWindow() {
        // The rows' live marks rest on their pictures: every paint here is the change's.
        ThemeController::shared().reduceMotionSetting = [] { return true; };
        rig.make();
        rig.live = {working("a", 10'000), working("b", 20'000), working("c", 30'000), working("d", 40'000)};
        rig.openPanel();
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        window.resize(760, 470);
        frame = new TileFrame(*rig.tile, rig.ctx, 470, nullptr, &window);
        frame->setGeometry(10, 0, 368, 470);
        beside = new StillTile(&window);
        beside->setGeometry(390, 10, 360, 450);
        window.show();
        body = frame->findChild<SummaryBody*>();
    }
    ~SummaryWindow() { ThemeController::shared().reduceMotionSetting = [] { return false; }; }
    SummaryRowView* row(const char* id) const {
        QWidget* view = body->view(QStringLiteral("agent:") + QString::fromLatin1(id));
        return view ? view->findChild<SummaryRowView*>() : nullptr;
    }
    QRect inWindow(const QWidget* w) const { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }
    QRect onScreen() const { return QRect(window.mapToGlobal(QPoint(0, 0)), window.size()); }
    // Until nothing moves and nothing is left to paint.
    void settle() {
        test::turnTheLoop();
        test::waitFor([] { return !FrameClock::shared().isTicking() && !FrameClock::shared().isScheduled(); }, 3000);
        test::turnTheLoop();
    }
};

} // namespace

TEST(SummaryOnScreen, AChangedRowRepaintsInPlaceAndNothingElseDoes) {
    SummaryWindow w;
    ASSERT_TRUE(waitFor([&] { return w.window.windowHandle() && w.window.windowHandle()->isExposed(); }));
    ASSERT_TRUE(w.body);
    w.rig.publish(w.rig.live);
    w.settle();
    for (const char* id : {"a", "b", "c", "d"}) ASSERT_TRUE(w.row(id)) << id;
    const QPointer<SummaryRowView> a = w.row("a"), b = w.row("b"), c = w.row("c"), d = w.row("d");
    const QRect bRect = w.inWindow(b);
    const QImage before = serverPixels(w.onScreen());
    ASSERT_FALSE(before.isNull());

    WindowPaints paints;
    qApp->installEventFilter(&paints);
    // One session moves from thinking to running a command; the rest stay as they were.
    w.rig.live[1].activity = LiveActivity::tool;
    w.rig.live[1].tool = QStringLiteral("Bash");
    w.rig.publish(w.rig.live);
    w.settle();
    qApp->removeEventFilter(&paints);

    // Every row is the widget it was; the one that changed shows its new state.
    EXPECT_EQ(w.row("a"), a.data());
    EXPECT_EQ(w.row("b"), b.data());
    EXPECT_EQ(w.row("c"), c.data());
    EXPECT_EQ(w.row("d"), d.data());
    ASSERT_TRUE(b);
    EXPECT_NE(b->item().state, QStringLiteral("Thinking"));
    // Only the changed row repainted, and the window only where it stands.
    EXPECT_TRUE(paints.painted(b.data())) << "the changed row repaints";
    for (const QPointer<SummaryRowView>& still : {a, c, d}) EXPECT_FALSE(paints.painted(still.data())) << "an unchanged row repainted";
    EXPECT_FALSE(paints.painted(w.beside)) << "the tile beside repainted";
    const QRect painted = paints.all.boundingRect();
    EXPECT_TRUE(bRect.contains(painted)) << "repainted " << painted.x() << "," << painted.y() << " " << painted.width()
                                         << "x" << painted.height() << ", the row is at " << bRect.x() << "," << bRect.y()
                                         << " " << bRect.width() << "x" << bRect.height() << "\n"
                                         << paints.list();
    // And on the screen: the pixels that changed are the row's.
    const QImage after = serverPixels(w.onScreen());
    ASSERT_EQ(after.size(), before.size());
    const QRect changed = changedPixels(before, after);
    EXPECT_FALSE(changed.isEmpty()) << "the new state shows";
    EXPECT_TRUE(bRect.contains(changed)) << "pixels changed at " << changed.x() << "," << changed.y() << " "
                                         << changed.width() << "x" << changed.height();
}

TEST(SummaryOnScreen, RowsThatMoveKeepTheirWidgetsAndShowInTheNewOrder) {
    SummaryWindow w;
    ASSERT_TRUE(waitFor([&] { return w.window.windowHandle() && w.window.windowHandle()->isExposed(); }));
    w.rig.publish(w.rig.live);
    w.settle();
    const QPointer<SummaryRowView> a = w.row("a"), b = w.row("b"), c = w.row("c"), d = w.row("d");
    ASSERT_TRUE(a && b && c && d);
    ASSERT_LT(w.inWindow(a).top(), w.inWindow(b).top());

    WindowPaints paints;
    qApp->installEventFilter(&paints);
    // The last session starts a command: it comes first, the others move down one place.
    w.rig.live[3].activity = LiveActivity::tool;
    w.rig.live[3].tool = QStringLiteral("Bash");
    w.rig.live[3].lastActivityAt = kTileNow - 1'000;
    w.rig.publish(w.rig.live);
    w.settle();
    qApp->removeEventFilter(&paints);

    for (const auto& [id, was] : {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", c}, std::pair{"d", d}})
        EXPECT_EQ(w.row(id), was.data()) << id << " was made anew";
    const int top = w.inWindow(d).top();
    EXPECT_LT(top, w.inWindow(a).top()) << "the session that wrote last leads";
    EXPECT_LT(w.inWindow(a).top(), w.inWindow(b).top());
    EXPECT_LT(w.inWindow(b).top(), w.inWindow(c).top());
    EXPECT_FALSE(paints.painted(w.beside)) << "the tile beside repainted";

    // A new session arrives, one goes: only the new one is a new widget.
    w.rig.live.removeAt(2);
    w.rig.live.append(working("e", 500));
    w.rig.publish(w.rig.live);
    w.settle();
    EXPECT_EQ(w.row("a"), a.data());
    EXPECT_EQ(w.row("b"), b.data());
    EXPECT_EQ(w.row("d"), d.data());
    EXPECT_EQ(w.row("c"), nullptr);
    ASSERT_TRUE(w.row("e"));
    EXPECT_LT(w.inWindow(w.row("e")).top(), w.inWindow(d).top());
}
