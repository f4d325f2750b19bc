// A host that keeps a still picture of its tree: repaints other widgets ask for over it copy
// the picture once the tree has stood still, draw the tree while it moves, and never show a
// tree that changed since.
#include "LayerTestSupport.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/PaintBands.h"

#include "Support/EventLoop.h"

#include <QImage>
#include <cstdlib>
#include <QPalette>
#include <QWidget>
#include <QWindow>

namespace vetra::test {
namespace {

using vetra::test::waitFor;

// A white window 200 by 100 with a host over it; in the host's tree a box that only shows
// through a mask (the dear kind of tree), and above the host a small widget of its own that
// draws nothing, whose repaints repaint the host beneath it.
class StillPictureTest : public LayerTest {
protected:
    QWidget window;
    LayerHost* host = nullptr;
    QWidget* mark = nullptr;
    LayerPtr box = Layer::create();

    void SetUp() override {
        LayerTest::SetUp();
        window.resize(200, 100);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        host = new LayerHost(&window);
        host->setGeometry(0, 0, 200, 100);
        host->setKeepsStillPicture(true);
        auto root = Layer::create();
        auto clip = Layer::create();
        clip->setFrame({0, 0, 200, 100});
        auto mask = Layer::create();
        mask->setFrame({0, 0, 120, 100});
        mask->setBackgroundColor(Qt::black);
        clip->setMask(mask);
        box->setFrame({10, 10, 180, 80});
        box->setBackgroundColor(QColor(30, 60, 200, 160));
        box->setCornerRadius(12);
        clip->addSublayer(box);
        root->addSublayer(clip);
        host->setRootLayer(root);
        mark = new QWidget(host);
        mark->setGeometry(40, 40, 20, 20);
        window.show();
        ASSERT_TRUE(waitFor([this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        step(0);
        window.repaint();
    }

    // Colours the two ways of drawing may give a shade apart (the picture is blended once more).
    static bool alike(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1;
    }
    QRgb underTheMark() { return window.grab(QRect(50, 50, 1, 1)).toImage().pixel(0, 0); }
    int drawsFor(int repaints) {
        const int before = host->treeDraws();
        for (int i = 0; i < repaints; ++i) mark->repaint();
        return host->treeDraws() - before;
    }
};

TEST_F(StillPictureTest, RepaintsOverAStillTreeCopyItsPictureAndNeverAnOldOne) {
    const QRgb drawn = underTheMark();
    ASSERT_NE(drawn, qRgb(255, 255, 255)) << "the box shows under the mark";
    // Just changed: every repaint draws the tree.
    EXPECT_EQ(drawsFor(4), 4);
    // Still for a moment: the first repaint draws the tree, the second draws it into the
    // picture, and the rest copy it.
    step(0.3);
    EXPECT_EQ(drawsFor(4), 2);
    EXPECT_EQ(drawsFor(4), 0);
    EXPECT_TRUE(alike(underTheMark(), drawn)) << "the picture shows what the tree draws";

    // A change: the next repaints show it, from the tree again.
    box->setBackgroundColor(QColor(200, 40, 30, 160));
    step(0.016);
    EXPECT_EQ(drawsFor(3), 3);
    const QRgb changed = underTheMark();
    EXPECT_FALSE(alike(changed, drawn)) << "a repaint after the change still shows the old picture";
    step(0.3);
    EXPECT_EQ(drawsFor(3), 2);
    EXPECT_TRUE(alike(underTheMark(), changed));

    // Hidden, the picture goes; shown again the tree is drawn.
    host->hide();
    host->show();
    window.repaint();
    EXPECT_GE(drawsFor(1), 1);
}

TEST_F(StillPictureTest, AStillTreeKeepsNoOffscreenBuffersOnceItsPictureIsMade) {
    // The masked box is drawn offscreen; while the tree changes, its buffers are kept between
    // frames.
    drawsFor(2);
    ASSERT_GT(ScratchImage::keptBytes(), 0u);
    step(0.3);
    EXPECT_EQ(drawsFor(2), 2);
    EXPECT_EQ(ScratchImage::keptBytes(), 0u) << "the picture is made: nothing draws offscreen until a change";
    EXPECT_EQ(drawsFor(3), 0);
    EXPECT_EQ(ScratchImage::keptBytes(), 0u);
    box->setBackgroundColor(QColor(200, 40, 30, 160));
    step(0.016);
    EXPECT_EQ(drawsFor(1), 1);
    EXPECT_GT(ScratchImage::keptBytes(), 0u) << "a changing tree keeps its buffers for its next frames";
}

// A picture no repaint copies for its time goes, the tree unchanged: the repaints that come
// later draw the tree, make the picture again at the second and copy it after.
TEST_F(StillPictureTest, APictureNoRepaintCopiesGoesAndComesBackWithTheNextRepaints) {
    host->setStillKeptUnused(std::chrono::milliseconds(200));
    const QRgb drawn = underTheMark();
    step(0.3);
    EXPECT_EQ(drawsFor(2), 2);
    ASSERT_GT(host->stillPictureBytes(), 0);
    EXPECT_EQ(drawsFor(3), 0);
    ASSERT_TRUE(waitFor([this] { return host->stillPictureBytes() == 0; }, 10000)) << "the unused picture stays";
    EXPECT_EQ(drawsFor(1), 1);
    EXPECT_EQ(host->stillPictureBytes(), 0);
    EXPECT_EQ(drawsFor(1), 1);
    EXPECT_GT(host->stillPictureBytes(), 0);
    EXPECT_EQ(drawsFor(3), 0);
    EXPECT_TRUE(alike(underTheMark(), drawn));
}

TEST_F(StillPictureTest, AHostThatKeepsNoPictureDrawsItsTreeEveryTime) {
    host->setKeepsStillPicture(false);
    step(0.3);
    EXPECT_EQ(drawsFor(5), 5);
}

} // namespace
} // namespace vetra::test
