// A window whose content lies on a larger frame, fitted to what the content draws: with a
// compositor (see-through) it is the box of what is drawn, shaped to it; fitted frame by frame
// while it shrinks, its shape also holds what it drew in the frame before, where that lay on the
// screen, so the shape covers what it shows whether the window manager hands the compositor its
// new place or its new shape first (growing, its new shape alone covers the frame before at
// the old place). Without a compositor it keeps the whole frame.
#include "VetraNative/Platform/TopWindows.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QWidget>

using namespace vetra;

namespace {

QRegion roundedBox(const QRect& r) {
    // A box with its two bottom corners cut, as an island's outline is.
    return QRegion(r) - QRegion(r.left(), r.bottom() - 3, 4, 4) - QRegion(r.right() - 3, r.bottom() - 3, 4, 4);
}

} // namespace

TEST(TopWindowsFit, AWindowMovedFrameByFrameIsShapedToBothFramesWhereTheyLie) {
    const QPoint origin(200, 0);
    const QRegion before = roundedBox(QRect(300, 0, 200, 30)), after = roundedBox(QRect(250, 0, 300, 90));
    struct Case {
        const char* name;
        bool seeThrough;
        QRegion drawnBefore;
        QRegion next;
        bool moves, both;
    };
    const Case cases[] = {
        {"growing with the frame before", true, before, after, true, false},
        {"shrinking with the frame before", true, after, before, true, true},
        {"moved once, with no frame before", true, QRegion(), after, true, false},
        {"standing still", true, before, before, false, false},
        {"without a compositor", false, before, after, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground, c.seeThrough);
        QWidget content(&window);
        content.resize(880, 400);
        const QRegion first = c.drawnBefore.isEmpty() ? before : c.drawnBefore;
        TopWindows::fit(&window, &content, origin, first);
        const QRect old = window.geometry();
        EXPECT_EQ(TopWindows::fit(&window, &content, origin, c.next, c.drawnBefore), c.moves);
        const QRect now = window.geometry();
        // Content coordinates to the screen: the frame stays at `origin` whatever the window is.
        EXPECT_EQ(content.mapTo(&window, QPoint()) + now.topLeft(), origin);
        const QRegion drawnNow = c.next.translated(origin);
        if (c.seeThrough) {
            EXPECT_EQ(now, c.next.boundingRect().translated(origin)) << "the box of what is drawn";
        } else {
            EXPECT_EQ(now, QRect(origin, content.size())) << "the whole frame";
        }
        const QRegion shapeNow = window.mask().translated(now.topLeft());
        EXPECT_TRUE((drawnNow - shapeNow).isEmpty()) << "what is drawn now lies outside the shape";
        if (c.both) {
            const QRegion shapeThen = window.mask().translated(old.topLeft());
            EXPECT_TRUE((first.translated(origin) - shapeThen).isEmpty())
                << "what was drawn lies outside the shape at the window's old place";
        } else {
            EXPECT_EQ(shapeNow, drawnNow) << "what is drawn now, alone";
        }
        if (c.moves && c.seeThrough && !c.drawnBefore.isEmpty() && !c.both) {
            // Grown: the new shape at the old place holds what was drawn there but for the
            // outline's rounded corners.
            const QRegion shapeThen = window.mask().translated(old.topLeft());
            EXPECT_TRUE((QRegion(first.boundingRect().adjusted(4, 0, -4, -4).translated(origin)) - shapeThen).isEmpty());
        }
    }
}
