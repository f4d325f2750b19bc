// A host that paints its frames alone, with a widget of its own over part of its tree, on a
// private X server: a frame whose damage lies under that widget is a repaint, which paints the
// widget over it again, and one elsewhere paints alone; the screen shows what repaints show.
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"

#include "Support/EventLoop.h"
#include "Support/RootScreen.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include <QWindow>

namespace vetra {
namespace {

using test::waitFor;

// Paints itself a flat green, whole.
class Patch : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(20, 160, 60));
    }
};

// A grey window 240 by 80 with a host over it, in the host's tree two boxes that move across on
// the frames stepped here, one left and one right, and a patch of the host's own over the left.
class PaintAloneOnScreen : public ::testing::Test {
protected:
    double now = 1000;
    QWidget window;
    LayerHost* host = nullptr;
    Patch* patch = nullptr;
    LayerPtr left = Layer::create();
    LayerPtr right = Layer::create();

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 240, 80);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        host = new LayerHost(&window);
        host->setFlipped(true);
        host->setGeometry(0, 0, 240, 80);
        host->setPaintsFramesAlone(true);
        auto root = Layer::create();
        for (const LayerPtr& box : {left, right}) {
            box->setBounds({0, 0, 20, 20});
            box->setBackgroundColor(QColor(200, 40, 40));
            root->addSublayer(box);
        }
        left->setPosition({30, 40});
        right->setPosition({170, 40});
        host->setRootLayer(root);
        patch = new Patch(host);
        patch->setGeometry(0, 0, 100, 80);
        window.show();
        ASSERT_TRUE(waitFor([this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        step();
        window.repaint();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    void step() {
        now += 0.1;
        FrameClock::shared().tick();
        QCoreApplication::processEvents();
    }
    // Has a box glide 40 points to the right over two seconds, and steps to its first frame.
    static void glide(const LayerPtr& box) {
        const double x = box->position().x();
        box->addAnimation(BasicAnimation(QStringLiteral("position.x"), x, x + 40, 2), QStringLiteral("glide"));
    }
    QImage shown() { return test::settledFramebuffer(QRect(window.mapToGlobal(QPoint(0, 0)), window.size())); }
};

TEST_F(PaintAloneOnScreen, AFrameUnderTheHostsOwnWidgetIsARepaintAndOneElsewherePaintsAlone) {
    // The right box moves where nothing of the host's lies over it: alone.
    // The clock's own timer may add a frame while a step's events are handled on a busy
    // machine: every frame counts, each of them presented and, where it may, painted alone.
    glide(right);
    step();
    int alone = host->framesPaintedAlone();
    int presented = host->framesPresented();
    for (int i = 0; i < 4; ++i) step();
    EXPECT_GE(host->framesPresented() - presented, 4);
    EXPECT_EQ(host->framesPaintedAlone() - alone, host->framesPresented() - presented)
        << "the right box's frames did not paint alone";

    // The left box moves under the patch: a repaint each time, and the patch stays on top.
    right->removeAllAnimations();
    glide(left);
    step();
    alone = host->framesPaintedAlone();
    presented = host->framesPresented();
    for (int i = 0; i < 4; ++i) step();
    EXPECT_GE(host->framesPresented() - presented, 4);
    EXPECT_EQ(host->framesPaintedAlone(), alone) << "a frame under the host's own widget painted alone";
    const QImage screen = shown();
    ASSERT_FALSE(screen.isNull());
    const QColor green(20, 160, 60);
    int notGreen = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) notGreen += QColor(screen.pixel(x, y)) != green;
    EXPECT_EQ(notGreen, 0) << "the box shows over the host's own widget";

    // Hidden, the patch no longer stands over the tree: the left box paints alone too, and the
    // screen shows what a whole repaint shows.
    patch->hide();
    window.repaint();
    QCoreApplication::processEvents();
    alone = host->framesPaintedAlone();
    presented = host->framesPresented();
    step();
    step();
    EXPECT_GE(host->framesPresented() - presented, 2);
    EXPECT_EQ(host->framesPaintedAlone() - alone, host->framesPresented() - presented)
        << "the left box's frames did not paint alone once the patch was hidden";
    const QImage afterAlone = shown();
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(afterAlone == shown()) << "frames painted alone differ from a whole repaint";
}

} // namespace
} // namespace vetra
