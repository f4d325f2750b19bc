// The shelf's side of the notch over a hub of fakes: the held files in the Shelf tile's order,
// a drop on the notch kept, a removal, the watch told of every change while the wiring lives,
// and opening or revealing only local files.
#include "VetraNative/Shelf/ShelfWiring.h"

#include "VetraCore/Shelf/ShelfModel.h"

#include "ShelfRig.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace vetra;

TEST(ShelfWiring, HandsTheNotchTheHeldFilesKeepsDropsAndTellsItsWatchersWhileItLives) {
    test::ShelfRig rig;
    const QString a = rig.data.file(QStringLiteral("a.txt"));
    const QString b = rig.data.file(QStringLiteral("b.txt"));
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    int changes = 0;
    {
        ShelfWiring wiring(*rig.hub);
        wiring.watch([&changes] { ++changes; });
        EXPECT_TRUE(wiring.heldFiles().isEmpty());
        EXPECT_TRUE(wiring.keep({QUrl::fromLocalFile(a)}));
        EXPECT_TRUE(wiring.keep({QUrl::fromLocalFile(b)}));
        EXPECT_FALSE(wiring.keep({QUrl(QStringLiteral("https://example.com/c.txt"))})) << "only files are kept";
        const QList<ShelfFile> held = wiring.heldFiles();
        ASSERT_EQ(held.size(), 2);
        EXPECT_EQ(held, ShelfFile::all(rig.hub->shelf())) << "the rows the Shelf tile shows";
        EXPECT_EQ(held[0].name, QStringLiteral("b.txt")) << "newest first";
        EXPECT_EQ(held[1].url, QUrl::fromLocalFile(a));
        EXPECT_EQ(changes, 2);
        wiring.remove(held[0].id);
        EXPECT_EQ(changes, 3);
        ASSERT_EQ(wiring.heldFiles().size(), 1);
        EXPECT_EQ(wiring.heldFiles()[0].name, QStringLiteral("a.txt"));
    }
    ASSERT_TRUE(rig.hub->drop({QUrl::fromLocalFile(b)}));
    EXPECT_EQ(changes, 3) << "a wiring that is gone tells no watcher";
}
