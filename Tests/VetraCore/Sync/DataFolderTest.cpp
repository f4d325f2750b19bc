// The chosen data folder on temporary folders: a move asked for, carried out by the next
// start through the verified copy, called off, refused, and failing halfway.
#include "VetraCore/Sync/DataFolder.h"

#include "VetraCore/Store/VetraStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vetra;

namespace {

struct FolderRig {
    test::TempDir dir;
    QString pointer = dir.file(QStringLiteral("config/Vetra Native/data-folder.json"));
    QString standard = dir.file(QStringLiteral("data/Vetra Native"));
    QString chosen = dir.file(QStringLiteral("chosen"));

    FolderRig() {
        QDir().mkpath(standard);
        QDir().mkpath(chosen);
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString store(const QString& folder) const { return folder + u'/' + VetraStore::fileName(); }
};

} // namespace

// Asked for, a move waits for the next start, which copies the store and the time file over,
// checks them, and uses the new folder from then on; the old files are gone.
TEST(DataFolder, AMoveAskedForHappensAtTheNextStart) {
    FolderRig rig;
    rig.put(rig.store(rig.standard), R"({"tasks":[{"title":"a"}]})");
    rig.put(rig.standard + QStringLiteral("/time.json"), R"({"alarms":[]})");
    const MoveResult asked = DataFolder::ask(rig.pointer, rig.chosen, rig.standard, rig.standard);
    EXPECT_TRUE(asked.ok) << asked.message.toStdString();
    EXPECT_TRUE(asked.message.endsWith(QStringLiteral(" when it starts again.")));
    EXPECT_EQ(DataFolder::pending(rig.pointer, rig.standard), rig.chosen);
    EXPECT_TRUE(QFileInfo::exists(rig.store(rig.standard))) << "nothing moves while the app runs";
    EXPECT_FALSE(QFileInfo::exists(rig.store(rig.chosen)));

    const DataFolder::Settled s = DataFolder::settle(rig.pointer, rig.standard);
    EXPECT_EQ(s.dir, rig.chosen);
    ASSERT_TRUE(s.moved);
    EXPECT_EQ(*s.moved, (MoveResult{true, QStringLiteral("Moved.")}));
    EXPECT_EQ(rig.bytes(rig.store(rig.chosen)), R"({"tasks":[{"title":"a"}]})");
    EXPECT_EQ(rig.bytes(rig.chosen + QStringLiteral("/time.json")), R"({"alarms":[]})");
    EXPECT_FALSE(QFileInfo::exists(rig.store(rig.standard)));
    EXPECT_FALSE(QFileInfo::exists(rig.standard + QStringLiteral("/time.json")));
    EXPECT_EQ(DataFolder::pending(rig.pointer, rig.standard), std::nullopt);
    // Later starts use the chosen folder and move nothing.
    const DataFolder::Settled again = DataFolder::settle(rig.pointer, rig.standard);
    EXPECT_EQ(again, (DataFolder::Settled{rig.chosen, QString(), std::nullopt}));

    // Back to the standard folder: the pointer goes once the data is back.
    EXPECT_TRUE(DataFolder::ask(rig.pointer, rig.standard, rig.chosen, rig.standard).ok);
    const DataFolder::Settled back = DataFolder::settle(rig.pointer, rig.standard);
    EXPECT_EQ(back.dir, QString());
    EXPECT_TRUE(QFileInfo::exists(rig.store(rig.standard)));
    EXPECT_FALSE(QFileInfo::exists(rig.pointer));
}

// The target is checked when the move is asked for and again at the start; asking for the
// folder in use calls off a move not yet made.
TEST(DataFolder, RefusedAndCalledOff) {
    FolderRig rig;
    rig.put(rig.store(rig.standard), "{}");
    struct Case {
        QString target;
        const char* message;
    };
    const Case cases[] = {
        {QStringLiteral("relative/folder"), "Choose a folder."},
        {rig.standard + u'/', "Pindle’s data is already there."},
        {rig.dir.file(QStringLiteral("nowhere")), "That folder does not exist."},
    };
    for (const Case& c : cases) {
        const MoveResult r = DataFolder::ask(rig.pointer, c.target, rig.standard, rig.standard);
        EXPECT_EQ(r, (MoveResult{false, QString::fromUtf8(c.message)})) << c.target.toStdString();
        EXPECT_FALSE(QFileInfo::exists(rig.pointer));
    }
    ASSERT_TRUE(DataFolder::ask(rig.pointer, rig.chosen, rig.standard, rig.standard).ok);
    const MoveResult off = DataFolder::ask(rig.pointer, rig.standard, rig.standard, rig.standard);
    EXPECT_TRUE(off.ok);
    EXPECT_TRUE(off.message.startsWith(QStringLiteral("Pindle’s data stays in ")));
    EXPECT_EQ(DataFolder::pending(rig.pointer, rig.standard), std::nullopt);
    EXPECT_EQ(DataFolder::settle(rig.pointer, rig.standard), DataFolder::Settled{});
    EXPECT_TRUE(QFileInfo::exists(rig.store(rig.standard)));

    // A store that appeared in the target meanwhile: the start leaves the data where it was and
    // says why.
    ASSERT_TRUE(DataFolder::ask(rig.pointer, rig.chosen, rig.standard, rig.standard).ok);
    rig.put(rig.store(rig.chosen), R"({"other":true})");
    const DataFolder::Settled s = DataFolder::settle(rig.pointer, rig.standard);
    EXPECT_EQ(s.dir, QString());
    ASSERT_TRUE(s.moved);
    EXPECT_FALSE(s.moved->ok);
    EXPECT_EQ(rig.bytes(rig.store(rig.standard)), "{}");
    EXPECT_EQ(rig.bytes(rig.store(rig.chosen)), R"({"other":true})");
    const auto why = DataFolder::lastMove(rig.pointer);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(QStringLiteral(" did not happen: That folder already has a vetra-store.json.")))
        << why->toStdString();
}

// A copy that fails halfway leaves every file whole where it was; a chosen folder that is not
// there is named and the standard folder used meanwhile.
TEST(DataFolder, AFailureHalfwayAndAMissingFolder) {
    FolderRig rig;
    rig.put(rig.store(rig.standard), R"({"tasks":[]})");
    ASSERT_TRUE(DataFolder::ask(rig.pointer, rig.chosen, rig.standard, rig.standard).ok);
    // The old file cannot be removed: the copy stands, so the data is in both places, whole.
    DataFiles::Ops stuck{[](const QString&) { return false; }};
    const DataFolder::Settled both = DataFolder::settle(rig.pointer, rig.standard, stuck);
    ASSERT_TRUE(both.moved);
    EXPECT_TRUE(both.moved->ok);
    EXPECT_EQ(rig.bytes(rig.store(rig.standard)), R"({"tasks":[]})");
    EXPECT_EQ(rig.bytes(rig.store(rig.chosen)), R"({"tasks":[]})");
    EXPECT_EQ(both.dir, rig.chosen);

    QDir(rig.chosen).removeRecursively();
    const DataFolder::Settled missing = DataFolder::settle(rig.pointer, rig.standard);
    EXPECT_EQ(missing, (DataFolder::Settled{QString(), rig.chosen, std::nullopt}));

    // A store that is not JSON does not move.
    QDir().mkpath(rig.chosen);
    rig.put(rig.store(rig.standard), "{not json");
    QFile::remove(rig.pointer);
    ASSERT_TRUE(DataFolder::ask(rig.pointer, rig.chosen, rig.standard, rig.standard).ok);
    const DataFolder::Settled broken = DataFolder::settle(rig.pointer, rig.standard);
    EXPECT_EQ(broken.dir, QString());
    ASSERT_TRUE(broken.moved);
    EXPECT_FALSE(broken.moved->ok);
    EXPECT_EQ(rig.bytes(rig.store(rig.standard)), "{not json");
    EXPECT_TRUE(QDir(rig.chosen).isEmpty());
}
