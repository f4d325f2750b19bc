#include "TileChromeFixture.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraNative/Panel/Tiles/ExampleTile.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>

using namespace vetra;

namespace {

TileSpec exampleSpec() {
    return TileSpec{QStringLiteral("example"), QStringLiteral("Example"), QStringLiteral("Example"), 300,
                    QStringLiteral("tone-sky"), 999, false};
}

QStringList rowNames(const TileFrame& frame) {
    auto* list = frame.body()->findChild<TileScroll*>();
    if (!list) return {QStringLiteral("no list")};
    QStringList names;
    for (QWidget* row : list->rows()) names.append(row->accessibleName());
    return names;
}

QStringList numbered(int n) {
    QStringList rows;
    for (int i = 1; i <= n; ++i) rows.append(QStringLiteral("Row %1").arg(i));
    return rows;
}

// The template as the panel would hold it: in its card, counted through its own foot button,
// its meta read by the card's head.
TEST(ExampleTile, TheFootCountsIntoTheHeadTheRowsAndTheToast) {
    TileContext ctx;
    ctx.setPanelOpen(true);
    ExampleTile tile(exampleSpec());
    QWidget row;
    row.resize(340, 420);
    auto* frame = new TileFrame(tile, ctx, 400, nullptr, &row);
    row.show();
    QApplication::processEvents();
    auto* add = frame->findChild<QPushButton*>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Add one");
    ASSERT_NE(frame->head(), nullptr);

    struct Case {
        int clicks; // in all, from the start
        QString meta;
        int rows;
    };
    const Case cases[] = {{0, QString(), 6}, {3, QStringLiteral("3 added"), 6}, {7, QStringLiteral("7 added"), 7},
                          {9, QStringLiteral("9 added"), 9}};
    int clicked = 0;
    for (const Case& c : cases) {
        for (; clicked < c.clicks; ++clicked) add->click();
        QApplication::processEvents();
        EXPECT_EQ(tile.count(), c.clicks);
        EXPECT_EQ(frame->head()->meta().toStdString(), c.meta.toStdString()) << c.clicks << " clicks";
        EXPECT_EQ(rowNames(*frame).join(", ").toStdString(), numbered(c.rows).join(", ").toStdString()) << c.clicks << " clicks";
        if (c.clicks > 0) EXPECT_EQ(ctx.toastText().value_or(QString()), QStringLiteral("Added %1").arg(c.clicks));
        else EXPECT_FALSE(ctx.toastText());
    }
}

TEST(ExampleTile, TheSameCountTellsNobodyAndNothingRegistersTheTemplate) {
    ExampleTile tile(exampleSpec());
    QList<int> told;
    QObject::connect(&tile, &ExampleTile::countChanged, [&](int count) { told.append(count); });
    tile.setCount(0);
    EXPECT_TRUE(told.isEmpty());
    tile.setCount(4);
    tile.setCount(4);
    EXPECT_EQ(told, QList<int>{4});
    EXPECT_EQ(tile.meta(), "4 added");
    // A template only: the panel's catalog knows no such tile.
    EXPECT_FALSE(TileCatalog::builtInSpec(QStringLiteral("example")));
}

} // namespace
