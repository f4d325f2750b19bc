#include "VetraCore/Shelf/ShelfModel.h"
#include "VetraCore/Store/VetraStore.h"

#include "Support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

struct ShelfRig {
    test::TempDir data;
    test::TempDir files;
    VetraStore store{data.path()};
    LocalShelfFiles disk;
    double clock = 5;
    std::unique_ptr<ShelfModel> model = make();

    std::unique_ptr<ShelfModel> make() { return std::make_unique<ShelfModel>(store, disk, [this] { return clock; }); }
    QUrl file(const QString& name) { return QUrl::fromLocalFile(files.write(name, "x")); }
    // Files made from here on are born after `name`: the file system stamps births with a
    // coarse clock, and a freed inode made new within the same tick would read as the same file.
    void laterThan(const QString& name) {
        const double born = disk.fact(files.file(name))->born;
        for (int i = 0; i < 10000; ++i) {
            const QString probe = files.write(QStringLiteral(".tick"), "t");
            const bool later = disk.fact(probe)->born > born;
            QFile::remove(probe);
            if (later) return;
        }
    }
    QStringList names() const {
        QStringList out;
        for (const ShelfItem& i : model->items()) out << i.name;
        return out;
    }
};

} // namespace

TEST(ShelfModel, DropKeepsDropOrderAtTheTopAndSaves) {
    ShelfRig rig;
    EXPECT_EQ(rig.model->add({rig.file("a"), rig.file("b"), rig.file("c")}), 3);
    EXPECT_EQ(rig.names(), (QStringList{"a", "b", "c"}));
    auto reloaded = rig.make();
    EXPECT_EQ(reloaded->items(), rig.model->items());
}

TEST(ShelfModel, WebAddressesAndMissingFilesAreNotKeptAndWriteNothing) {
    ShelfRig rig;
    int writes = 0;
    auto sub = rig.store.onWrite([&](const JSONObject&) { ++writes; });
    EXPECT_EQ(rig.model->add({QUrl(QStringLiteral("https://example.com/a")),
                              QUrl::fromLocalFile(rig.files.file(QStringLiteral("missing")))}),
              0);
    EXPECT_TRUE(rig.model->items().isEmpty());
    EXPECT_EQ(writes, 0);
}

TEST(ShelfModel, TheSameFileAgainMovesToTheFrontWithANewId) {
    ShelfRig rig;
    const QUrl a = rig.file("a");
    rig.model->add({a, rig.file("b")});
    const QString oldId = rig.model->items().first().id;
    rig.clock = 9;
    EXPECT_EQ(rig.model->add({a}), 1);
    EXPECT_EQ(rig.names(), (QStringList{"a", "b"}));
    EXPECT_NE(rig.model->items().first().id, oldId);
    EXPECT_EQ(rig.model->items().first().added, 9);
}

TEST(ShelfModel, ThirtyFirstFileDropsTheOldest) {
    ShelfRig rig;
    for (int i = 0; i < 31; ++i) rig.model->add({rig.file(QStringLiteral("f%1").arg(i))});
    ASSERT_EQ(rig.model->items().size(), ShelfModel::max);
    EXPECT_EQ(rig.model->items().first().name, QStringLiteral("f30"));
    EXPECT_EQ(rig.model->items().last().name, QStringLiteral("f1"));
    EXPECT_EQ(rig.store.value(ShelfModel::key())->array()->size(), ShelfModel::max);
}

TEST(ShelfModel, TrashedDeletedAndReplacedFilesAreGoneAndPruned) {
    ShelfRig rig;
    rig.model->add({rig.file("kept"), rig.file("trashed"), rig.file("deleted"), rig.file("replaced")});
    rig.laterThan(QStringLiteral("replaced"));
    QDir().mkpath(rig.files.file("Trash/files"));
    ASSERT_TRUE(QFile::rename(rig.files.file("trashed"), rig.files.file("Trash/files/trashed")));
    // The trash move is a rename into another folder: the item must not follow it.
    QFile::remove(rig.files.file("deleted"));
    QFile::remove(rig.files.file("replaced"));
    rig.files.write("spare", "y");
    rig.files.write("replaced", "new file");
    const QList<ShelfItem> items = rig.model->items();
    EXPECT_TRUE(rig.model->url(items[0]).has_value());
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(rig.model->url(items[i]).has_value()) << items[i].name.toStdString();
    rig.model->prune();
    EXPECT_EQ(rig.names(), (QStringList{"kept"}));
}

TEST(ShelfModel, PruneOfALiveShelfWritesNothing) {
    ShelfRig rig;
    rig.model->add({rig.file("a")});
    int writes = 0;
    auto sub = rig.store.onWrite([&](const JSONObject&) { ++writes; });
    rig.model->prune();
    EXPECT_EQ(writes, 0);
}

TEST(ShelfModel, ARenameInItsFolderIsFollowedAndSaved) {
    ShelfRig rig;
    rig.model->add({rig.file("draft.txt")});
    ASSERT_TRUE(QFile::rename(rig.files.file("draft.txt"), rig.files.file("final.txt")));
    auto url = rig.model->url(rig.model->items().first());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->fileName(), QStringLiteral("final.txt"));
    EXPECT_EQ(rig.names(), (QStringList{"final.txt"}));
    EXPECT_EQ(rig.make()->items().first().name, QStringLiteral("final.txt"));
}

TEST(ShelfModel, AStoredValueOfTheWrongShapeStartsEmpty) {
    ShelfRig rig;
    rig.store.write(JSONObject{{ShelfModel::key(), JSONValue(QStringLiteral("nonsense"))}});
    EXPECT_TRUE(rig.make()->items().isEmpty());
}

TEST(ShelfModel, RemoveOfAnUnknownIdRewritesTheSameList) {
    ShelfRig rig;
    rig.model->add({rig.file("a")});
    int writes = 0;
    auto sub = rig.store.onWrite([&](const JSONObject&) { ++writes; });
    rig.model->remove(QStringLiteral("nope"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(rig.model->items().size(), 1);
}

// A drop bigger than the shelf keeps its first files and says how many did not fit.
TEST(ShelfModel, ABigDropSaysWhatWasKeptAndWhatWasLeftOut) {
    struct Case {
        int onShelf, dropped;
        ShelfModel::Added added;
    };
    const Case cases[] = {{0, 3, {3, 0}}, {10, 30, {30, 0}}, {0, 31, {30, 1}}, {5, 500, {30, 470}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        ShelfRig rig;
        for (int i = 0; i < c.onShelf; ++i) rig.model->add({rig.file(QStringLiteral("old%1").arg(i))});
        QList<QUrl> drop;
        for (int i = 0; i < c.dropped; ++i) drop << rig.file(QStringLiteral("new%1").arg(i));
        EXPECT_EQ(rig.model->keep(drop), c.added);
        EXPECT_EQ(rig.model->items().size(), std::min(ShelfModel::max, c.onShelf + c.dropped));
        EXPECT_EQ(rig.model->items().first().name, QStringLiteral("new0"));
        EXPECT_EQ(rig.model->items()[c.added.kept - 1].name, QStringLiteral("new%1").arg(c.added.kept - 1));
    }
}
