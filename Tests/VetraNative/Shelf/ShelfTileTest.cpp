// The Shelf tile over a hub of fakes and real files: the drop zone with its fan, frame and
// key hint, the grid of files three to a row, gone files, hover, the menu, drops, and the
// motion of it all on a stepped media clock; drawn light and dark (kept under VETRA_SHOTS).
#include "ShelfViewsRig.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Shelf/Views/ShelfTile.h"
#include "VetraNative/Shelf/Views/ShelfTiles.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Shelf/FileIcons.h"
#include "VetraNative/Theme/ThemeController.h"
#include "Support/CardShots.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>

using namespace vetra;
using namespace vetra::test;

namespace {

ShortcutView shelfRow(ShortcutState state, const QString& accelerator) {
    ShortcutView v;
    v.id = ShortcutId::shelf;
    v.state = state;
    v.accelerator = accelerator;
    return v;
}

struct ShelfTileFixture : ShelfViews {
    QList<QUrl> opened, revealed;
    QList<ShortcutView> shortcuts{shelfRow(ShortcutState::on, QStringLiteral("Alt+Shift+S"))};

    ShelfFileActions actions() {
        ShelfFileActions a;
        a.open = [this](const QUrl& u) { opened << u; };
        a.reveal = [this](const QUrl& u) { revealed << u; };
        return a;
    }
    // The body in a window of the tile's width, shown and laid out.
    std::unique_ptr<ShelfBody> body() {
        auto b = std::make_unique<ShelfBody>(*shelf.hub, ctx, actions(), [this] { return shortcuts; });
        b->resize(268, 300);
        b->show();
        turnTheLoop();
        return b;
    }
    QUrl file(const QString& name) {
        QByteArray bytes = "plain";
        if (name.endsWith(QLatin1String(".png"))) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor(80, 140, 220));
            picture.save(shelf.data.file(name));
            return QUrl::fromLocalFile(shelf.data.file(name));
        }
        return QUrl::fromLocalFile(shelf.data.write(name, bytes));
    }
};

QString shelfScheme() {
    return ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

// An empty shelf: no count, no foot, the drop zone; the key hint shows only while the shelf
// shortcut is on and has keys, and names them as shown and as spoken.
TEST_F(ShelfTileFixture, AnEmptyShelfShowsTheDropZoneAndTheShortcutWhileItIsOn) {
    TileList tiles = ShelfTilesNative::makeWith(*shelf.hub);
    Tile& tile = *tiles[0];
    ASSERT_EQ(tile.spec().id, QStringLiteral("shelf"));
    EXPECT_EQ(tile.meta(), QString());
    QWidget card;
    QWidget* foot = tile.foot(ctx);
    foot->setParent(&card);
    EXPECT_TRUE(foot->isHidden()) << "no foot while empty";

    struct Case {
        QList<ShortcutView> rows;
        std::optional<QString> keys;
    };
    const Case cases[] = {
        {{shelfRow(ShortcutState::on, QStringLiteral("Alt+Shift+S"))}, Shortcuts::displayAccelerator(QStringLiteral("Alt+Shift+S"))},
        {{}, std::nullopt},
        {{shelfRow(ShortcutState::off, QStringLiteral("Alt+Shift+S"))}, std::nullopt},
        {{shelfRow(ShortcutState::on, QString())}, std::nullopt},
    };
    for (const Case& c : cases) {
        shortcuts = c.rows;
        const auto b = body();
        EXPECT_EQ(b->face(), ShelfBody::Face::empty);
        ASSERT_TRUE(b->dropZone());
        ShelfKeyHint* hint = b->dropZone()->hint();
        EXPECT_EQ(hint->keys(), c.keys);
        EXPECT_EQ(hint->isVisible(), c.keys.has_value());
        if (c.keys) {
            EXPECT_EQ(hint->accessibleName(),
                      Shortcuts::speakAccelerator(QStringLiteral("Alt+Shift+S")) + QStringLiteral(" opens the shelf on the pill"));
        }
    }

    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("notes.txt"))}));
    EXPECT_EQ(tile.meta(), QStringLiteral("1"));
    EXPECT_FALSE(foot->isHidden()) << "the foot follows the shelf";
}

// Keys written out in full can be wider than the zone's column: the hint then stays inside
// the column (16 points in from each side) instead of running past the dashed frame.
TEST_F(ShelfTileFixture, TheShortcutHintStaysInsideTheZone) {
    const QString cases[] = {QStringLiteral("Alt+Shift+S"), QStringLiteral("Control+Shift+F"),
                             QStringLiteral("Control+Alt+Shift+Command+F")};
    for (const QString& keys : cases) {
        for (int width : {268, 340}) {
            DropZone zone([keys] { return QList<ShortcutView>{shelfRow(ShortcutState::on, keys)}; });
            zone.resize(width, 320);
            zone.show();
            turnTheLoop();
            const QRect hint = zone.hint()->geometry();
            EXPECT_FALSE(hint.isEmpty()) << keys.toStdString();
            EXPECT_GE(hint.left(), 16) << keys.toStdString() << " at " << width;
            EXPECT_LE(hint.right() + 1, width - 16) << keys.toStdString() << " at " << width;
        }
    }
}

// Under a drag the fan spreads (outer icons turned ±16° and 34 points out, lifted to −2,
// the middle one to −6), the title changes and the zone grows to 1.02, along the kit's
// spring; at rest ±10°, 24 points out and 6 down. Under reduce motion it fades and does not
// grow; a skin that keeps still cuts.
TEST_F(ShelfTileFixture, TheDropZoneSpreadsItsFanUnderADrag) {
    struct Case {
        Skin skin;
        bool reduce;
        const MotionCurve* curve;
        double grown;
    };
    for (const Case c : {Case{Skin::og, false, &Motion::spring(), 1.02}, Case{Skin::og, true, &Motion::fade(), 1},
                         Case{Skin::eink, false, &Motion::cut(), 1.02}}) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        const auto b = body();
        DropZone* zone = b->dropZone();
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->fanIcon(0).offset, QPointF(-24, 6));
        EXPECT_DOUBLE_EQ(zone->fanIcon(0).degrees, -10);
        EXPECT_EQ(zone->fanIcon(1).offset, QPointF(0, 0));
        EXPECT_EQ(zone->fanIcon(2).offset, QPointF(24, 6));
        EXPECT_DOUBLE_EQ(zone->fanIcon(2).degrees, 10);
        EXPECT_DOUBLE_EQ(zone->scale(), 1);

        b->setTargeted(true);
        EXPECT_TRUE(zone->targeted());
        EXPECT_EQ(zone->accessibleName(), DropZone::dragTitle);
        if (c.curve->length() > 0) {
            step(0.05);
            EXPECT_NEAR(zone->targetShown(), c.curve->at(0.05), 0.01) << "part-way along its curve";
            step(3);
        }
        EXPECT_NEAR(zone->fanIcon(0).offset.x(), -34, 1e-3);
        EXPECT_NEAR(zone->fanIcon(0).offset.y(), -2, 1e-3);
        EXPECT_NEAR(zone->fanIcon(0).degrees, -16, 1e-3);
        EXPECT_NEAR(zone->fanIcon(1).offset.y(), -6, 1e-3);
        EXPECT_NEAR(zone->fanIcon(2).offset.x(), 34, 1e-3);
        EXPECT_NEAR(zone->fanIcon(2).degrees, 16, 1e-3);
        EXPECT_NEAR(zone->scale(), c.grown, 1e-3);

        b->setTargeted(false);
        step(3);
        EXPECT_NEAR(zone->targetShown(), 0, 1e-3);
        EXPECT_EQ(zone->accessibleName(), DropZone::restTitle);
    }
}

// The frame: in the light, a 1.5-point line of 5 on and 4 off at 30 % ink and no fill; in
// the dark a 1-point line of 4 on and 5 off at 24 % over a 3.5 % fill; under a drag the line
// in full ink over a 6 % fill. Drawn in each look.
TEST_F(ShelfTileFixture, TheDropZoneFrameFollowsTheAppearance) {
    struct Case {
        ThemePref pref;
        bool targeted;
        DropZone::Frame frame;
    };
    const Case cases[] = {
        {ThemePref::light, false, {0, 0.30, 1.5, {5, 4}}},
        {ThemePref::light, true, {0.06, 1, 1.5, {5, 4}}},
        {ThemePref::dark, false, {0.035, 0.24, 1, {4, 5}}},
        {ThemePref::dark, true, {0.06, 1, 1, {4, 5}}},
    };
    for (const Case& c : cases) {
        ThemeController::shared().choose(c.pref);
        TileList tiles = ShelfTilesNative::makeWith(*shelf.hub);
        TileFrame frame(*tiles[0], ctx, 340, nullptr);
        frame.show();
        turnTheLoop();
        auto* b = qobject_cast<ShelfBody*>(frame.body());
        ASSERT_TRUE(b && b->dropZone());
        b->setTargeted(c.targeted);
        step(3);
        const DropZone::Frame f = b->dropZone()->frame();
        EXPECT_NEAR(f.fill, c.frame.fill, 1e-9);
        EXPECT_NEAR(f.line, c.frame.line, 1e-9);
        EXPECT_DOUBLE_EQ(f.width, c.frame.width);
        EXPECT_EQ(f.dashes, c.frame.dashes);
        const QImage shot = drawAt2x(frame);
        EXPECT_GT(colourCount(shot), 40) << "the fan and the words are drawn";
        keepShot(shot, QStringLiteral("shelf-empty") + (c.targeted ? QStringLiteral("-drag-") : QStringLiteral("-")) +
                           shelfScheme());
    }
}

// Files sit three to a row in columns of a third of the width less the 6-point gaps, rows 6
// points apart, newest first. A gone file reads "Gone", dimmed; it neither opens nor shows,
// but it can be removed; the count holds it until the panel opens again.
TEST_F(ShelfTileFixture, FilesSitThreeToARowAndGoneOnesReadGone) {
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("d.txt"))}));
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("c.txt"))}));
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("b.png"))}));
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("a quarterly report with a long name.txt"))}));
    const auto b = body();
    ASSERT_EQ(b->face(), ShelfBody::Face::files);
    const QList<FileCell*> cells = b->grid()->cells();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0]->file().name, QStringLiteral("a quarterly report with a long name.txt")) << "newest first";
    const int column = (b->grid()->width() - 12) / 3;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cells[i]->y(), 0);
        EXPECT_NEAR(cells[i]->width(), column, 1);
        if (i) {
            EXPECT_EQ(cells[i]->x(), cells[i - 1]->geometry().right() + 1 + 6);
        }
    }
    EXPECT_EQ(cells[3]->x(), 0);
    EXPECT_EQ(cells[3]->y(), cells[0]->height() + 6);

    // A double click opens; the menu opens and shows; a gone file does neither.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(cells[1], &twice);
    cells[1]->choose(QStringLiteral("Show in Files"));
    EXPECT_EQ(opened, QList<QUrl>{*cells[1]->file().url});
    EXPECT_EQ(revealed, QList<QUrl>{*cells[1]->file().url});
    const QList<std::pair<QString, bool>> live{{"Open", true}, {"Show in Files", true}, {"Remove", true}};
    EXPECT_EQ(cells[1]->menuEntries(), live);

    QFile::remove(cells[2]->file().url->toLocalFile());
    shelf.hub->shelf().remove(QStringLiteral("-")); // nothing removed; a read of the shelf again
    TileList tiles = ShelfTilesNative::makeWith(*shelf.hub);
    ShelfBody fresh(*shelf.hub, ctx, actions(), [this] { return shortcuts; });
    ASSERT_EQ(fresh.grid()->cells().size(), 4);
    FileCell* gone = fresh.grid()->cells()[2];
    EXPECT_TRUE(gone->gone());
    EXPECT_EQ(gone->shownName(), QStringLiteral("Gone"));
    EXPECT_EQ(fresh.grid()->cells()[1]->shownName(), QStringLiteral("b.png"));
    const QList<std::pair<QString, bool>> dead{{"Open", false}, {"Show in Files", false}, {"Remove", true}};
    EXPECT_EQ(gone->menuEntries(), dead);
    gone->choose(QStringLiteral("Open"));
    EXPECT_EQ(opened.size(), 1) << "a gone file does not open";
    EXPECT_EQ(tiles[0]->meta(), QStringLiteral("4")) << "the count holds a gone file";
    tiles[0]->panelOpened(ctx);
    EXPECT_EQ(tiles[0]->meta(), QStringLiteral("3")) << "opening the panel clears it out";
    EXPECT_EQ(fresh.grid()->cells().size(), 3);
    fresh.grid()->cells()[0]->choose(QStringLiteral("Remove"));
    EXPECT_EQ(shelf.hub->shelf().items().size(), 2);
}

// Hover lights a cell, grows its icon to 1.06 and shows its remove button, only while the
// panel is open; the button removes the file.
TEST_F(ShelfTileFixture, HoverShowsTheRemoveButtonOnlyWhileThePanelIsOpen) {
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("one.txt")), file(QStringLiteral("two.txt"))}));
    const auto b = body();
    FileCell* cell = b->grid()->cells()[0];
    ctx.setPanelOpen(false);
    enter(cell, true);
    step(1);
    EXPECT_FALSE(cell->hovered());
    EXPECT_FALSE(cell->removeButton()->isVisible());
    EXPECT_DOUBLE_EQ(cell->hoverShown(), 0);
    enter(cell, false);

    ctx.setPanelOpen(true);
    enter(cell, true);
    EXPECT_TRUE(cell->removeButton()->isVisible());
    step(0.04);
    EXPECT_NEAR(cell->hoverShown(), Motion::snappy().at(0.04), 0.01);
    step(1);
    EXPECT_NEAR(cell->hoverShown(), 1, 1e-3);
    EXPECT_NEAR(cell->iconScale(), 1.06, 1e-3);
    EXPECT_EQ(cell->removeButton()->geometry().topRight(), QPoint(cell->width() - 1 - 4, 4));
    const QString id = cell->file().id;
    cell->removeButton()->click();
    ASSERT_EQ(shelf.hub->shelf().items().size(), 1);
    EXPECT_NE(shelf.hub->shelf().items()[0].id, id);
}

// A new file's cell comes in with the kit's insertion, the others glide to their places
// along the spring, a removed one leaves where it stood; emptying the shelf swaps in the
// drop zone. A skin that keeps still does all of it at once.
TEST_F(ShelfTileFixture, CellsComeGlideAndGo) {
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("old.txt"))}));
    const auto b = body();
    FileCell* old = b->grid()->cells()[0];
    const QRect first = ShelfGrid::slot(0, b->grid()->width()), second = ShelfGrid::slot(1, b->grid()->width());
    EXPECT_EQ(old->geometry(), first);

    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("new.txt"))}));
    QCoreApplication::processEvents();
    ASSERT_EQ(b->grid()->cells().size(), 2);
    FileCell* fresh = b->grid()->cells()[0];
    EXPECT_EQ(b->grid()->cells()[1], old) << "a cell keeps its identity";
    ASSERT_TRUE(look(fresh));
    EXPECT_EQ(look(fresh)->look(), (SwapLook{0, 0.9, 0}));
    step(0.05);
    EXPECT_GT(old->x(), first.x());
    EXPECT_LT(old->x(), second.x()) << "the old cell glides to the second column";
    step(3);
    EXPECT_EQ(old->geometry(), second);
    EXPECT_FALSE(fresh->graphicsEffect());

    shelf.hub->shelf().remove(fresh->file().id);
    QList<QWidget*> leaving;
    for (QWidget* w : b->grid()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<FileCell*>(w) && look(w)) leaving << w;
    ASSERT_EQ(leaving.size(), 1) << "the removed cell leaves where it stood";
    EXPECT_EQ(leaving[0]->geometry(), first);
    step(3);
    EXPECT_EQ(old->geometry(), first) << "and the other glides back";

    Theme::setSkin(Skin::eink);
    shelf.hub->shelf().clear();
    EXPECT_EQ(b->face(), ShelfBody::Face::empty);
    EXPECT_FALSE(b->dropZone()->graphicsEffect()) << "no swap where the skin keeps still";
    Theme::setSkin(Skin::og);
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("back.txt"))}));
    EXPECT_EQ(b->face(), ShelfBody::Face::files);
    QWidget* list = b->grid()->parentWidget();
    while (list && list->parentWidget() != b.get()) list = list->parentWidget();
    ASSERT_TRUE(list);
    EXPECT_TRUE(look(list)) << "the grid comes in with the kit's swap";
}

// A drag of files over the tile targets it (the zone's look, or the dashed outline over the
// files); dropping keeps the files, a drop of a web link keeps nothing and is refused; a drag
// out of the tile's own cell does not target it.
TEST_F(ShelfTileFixture, DropsKeepFilesAndRefuseTheRest) {
    const auto b = body();
    auto send = [&](QEvent::Type type, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent e;
            QApplication::sendEvent(b.get(), &e);
            return true;
        }
        if (type == QEvent::Drop) {
            QDropEvent e(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b.get(), &e);
            return e.isAccepted();
        }
        QDragEnterEvent e(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.get(), &e);
        return e.isAccepted();
    };
    const QUrl paper = file(QStringLiteral("paper.txt"));
    EXPECT_TRUE(send(QEvent::DragEnter, {paper}));
    EXPECT_TRUE(b->targeted());
    EXPECT_TRUE(b->dropZone()->targeted());
    send(QEvent::DragLeave, {});
    EXPECT_FALSE(b->targeted());

    send(QEvent::DragEnter, {QUrl(QStringLiteral("https://lwn.net/"))});
    EXPECT_FALSE(send(QEvent::Drop, {QUrl(QStringLiteral("https://lwn.net/"))})) << "a link is refused";
    EXPECT_TRUE(shelf.hub->shelf().items().isEmpty());
    EXPECT_TRUE(shelf.told.isEmpty()) << "without a word";
    EXPECT_FALSE(b->targeted());

    send(QEvent::DragEnter, {paper});
    EXPECT_TRUE(send(QEvent::Drop, {paper}));
    EXPECT_EQ(shelf.hub->shelf().items().size(), 1);
    EXPECT_EQ(shelf.told, QStringList{"Kept on the shelf"});
    EXPECT_EQ(b->face(), ShelfBody::Face::files);

    EXPECT_TRUE(send(QEvent::DragEnter, {file(QStringLiteral("more.txt"))}));
    step(0.04);
    EXPECT_NEAR(b->outlineShown(), Motion::snappy().at(0.04), 0.01) << "the outline comes in";
    step(1);
    EXPECT_NEAR(b->outlineShown(), 1, 1e-3);
    send(QEvent::DragLeave, {});
    step(1);
    EXPECT_NEAR(b->outlineShown(), 0, 1e-3);
}

// The tile with files, light and dark, at rest and under a drag.
TEST_F(ShelfTileFixture, TheFilesAreDrawnInEachLook) {
    ASSERT_TRUE(shelf.hub->drop({file(QStringLiteral("Q3 roadmap.pdf")), file(QStringLiteral("sunset.png")),
                                 file(QStringLiteral("notes.txt")), file(QStringLiteral("budget.ods"))}));
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        TileList tiles = ShelfTilesNative::makeWith(*shelf.hub);
        TileFrame frame(*tiles[0], ctx, 340, nullptr);
        frame.show();
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            auto* b = qobject_cast<ShelfBody*>(frame.body());
            return b && b->grid() && !FileIcons::shared().thumbnail(shelf.data.file(QStringLiteral("sunset.png")), 44).isNull();
        })) << "the picture's thumbnail is made";
        step(3);
        turnTheLoop();
        const QImage shot = drawAt2x(frame);
        EXPECT_GT(colourCount(shot), 40);
        keepShot(shot, QStringLiteral("shelf-files-") + shelfScheme());
        qobject_cast<ShelfBody*>(frame.body())->setTargeted(true);
        step(3);
        keepShot(drawAt2x(frame), QStringLiteral("shelf-files-drag-") + shelfScheme());
    }
}
