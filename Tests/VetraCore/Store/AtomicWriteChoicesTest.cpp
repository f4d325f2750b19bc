// The atomic writer's choices: a hidden temporary name, a write that never replaces, and a
// last check right before the rename.
#include "VetraCore/Store/AtomicFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace vetra;
using vetra::test::TempDir;

namespace {

mode_t modeOfFile(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

QStringList everything(const TempDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(AtomicWriteChoices, AHiddenTemporaryIsTheOnlyExtraNameWhileWriting) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("note.md"), "old");
    QStringList during;
    AtomicWrite how;
    how.hidden = true;
    how.mode = 0640;
    how.beforeRename = [&] {
        during = everything(dir);
        return true;
    };
    ASSERT_TRUE(writeFileAtomically(path, "new", how));
    ASSERT_EQ(during.size(), 2) << during.join(' ').toStdString();
    const QString temporary = during.filter(QStringLiteral(".tmp-")).value(0);
    EXPECT_TRUE(temporary.startsWith(QStringLiteral(".note.md.tmp-"))) << temporary.toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("note.md")), "new");
    EXPECT_EQ(modeOfFile(path), 0640u);
    EXPECT_EQ(everything(dir), QStringList{QStringLiteral("note.md")});
}

TEST(AtomicWriteChoices, ARefusalRightBeforeTheRenameReplacesNothing) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("note.md"), "theirs");
    AtomicWrite how;
    how.hidden = true;
    how.beforeRename = [] { return false; };
    int error = 0;
    EXPECT_FALSE(writeFileAtomically(path, "mine", how, &error));
    EXPECT_EQ(error, ECANCELED);
    EXPECT_EQ(dir.read(QStringLiteral("note.md")), "theirs");
    EXPECT_EQ(everything(dir), QStringList{QStringLiteral("note.md")});
}

TEST(AtomicWriteChoices, AnExclusiveWriteNeverReplacesAndLeavesNothingBehind) {
    TempDir dir;
    AtomicWrite how;
    how.exclusive = true;
    how.mode = 0600;
    const QString fresh = dir.file(QStringLiteral("fresh.md"));
    ASSERT_TRUE(writeFileAtomically(fresh, "first", how));
    EXPECT_EQ(modeOfFile(fresh), 0600u);
    int error = 0;
    EXPECT_FALSE(writeFileAtomically(fresh, "second", how, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(dir.read(QStringLiteral("fresh.md")), "first");
    // A dangling link in the way is not followed and not replaced.
    const QString outside = dir.file(QStringLiteral("outside-target"));
    const QString link = dir.file(QStringLiteral("link.md"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(writeFileAtomically(link, "x", how, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(everything(dir), (QStringList{QStringLiteral("fresh.md"), QStringLiteral("link.md")}));
}

} // namespace

// Another writer's file renamed in after the last look and before ours goes in: the exchange
// shows what it took out, and a file we did not expect goes back in place.
TEST(AtomicWriteChoices, AnExchangeThatTookOutAnUnexpectedFilePutsItBack) {
    struct Case {
        const char* name;
        bool expected;          // the judge's answer about the file taken out
        const char* otherWrites; // written over the target in the last moment, or nothing
        const char* after;       // the target's bytes afterwards
        int error;
    };
    const Case cases[] = {
        {"nobody came between", true, nullptr, "mine", 0},
        {"a writer came between", false, "theirs", "theirs", ECANCELED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("bridge.json"), "old");
        QByteArray takenOut;
        AtomicWrite how;
        how.hidden = true;
        how.beforeRename = [&] {
            if (c.otherWrites) {
                EXPECT_TRUE(writeFileAtomically(path, c.otherWrites));
            }
            return true; // the look saw nothing yet
        };
        how.afterExchange = [&](const QString& replaced) {
            QFile f(replaced);
            if (f.open(QIODevice::ReadOnly)) takenOut = f.readAll();
            return c.expected;
        };
        int error = 0;
        EXPECT_EQ(writeFileAtomically(path, "mine", how, &error), c.error == 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(takenOut, c.otherWrites ? QByteArray(c.otherWrites) : QByteArray("old"));
        EXPECT_EQ(dir.read(QStringLiteral("bridge.json")), QByteArray(c.after));
        EXPECT_EQ(everything(dir), QStringList{QStringLiteral("bridge.json")});
    }
    // With nothing at the path there is nothing to take out: a plain rename.
    TempDir dir;
    AtomicWrite how;
    bool asked = false;
    how.afterExchange = [&](const QString&) { return asked = true; };
    ASSERT_TRUE(writeFileAtomically(dir.file(QStringLiteral("new.json")), "first", how));
    EXPECT_FALSE(asked);
    EXPECT_EQ(dir.read(QStringLiteral("new.json")), "first");
}

// Where the file cannot be exchanged, the last look is taken again right before the plain
// rename: a writer that came after the first look keeps its file, and a path that was empty
// at the look is never taken from a file made there since.
TEST(AtomicWriteChoices, WithoutAnExchangeTheLookIsTakenAgainRightBeforeTheRename) {
    struct Case {
        const char* name;
        const char* before;     // the target's bytes at the start, or nothing
        const char* otherWrites; // written over the target after the first look, or nothing
        const char* after;
        int error;
    };
    const Case cases[] = {
        {"nobody came between", "old", nullptr, "mine", 0},
        {"a writer came between", "old", "theirs", "theirs", ECANCELED},
        {"a file was made where none was", nullptr, "theirs", "theirs", ECANCELED},
        {"nothing there all along", nullptr, nullptr, "mine", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file(QStringLiteral("bridge.json"));
        if (c.before) dir.write(QStringLiteral("bridge.json"), c.before);
        QByteArray seen;
        int looks = 0;
        AtomicWrite how;
        how.hidden = true;
        how.exchange = false;
        how.beforeRename = [&] {
            QFile f(path);
            const QByteArray now = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
            if (++looks == 1) {
                seen = now;
                if (c.otherWrites) {
                    EXPECT_TRUE(writeFileAtomically(path, c.otherWrites));
                }
                return true;
            }
            return now == seen; // what a writer's look asks: the file it read is still there
        };
        how.afterExchange = [](const QString&) {
            ADD_FAILURE() << "nothing was exchanged";
            return true;
        };
        int error = 0;
        EXPECT_EQ(writeFileAtomically(path, "mine", how, &error), c.error == 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(looks, 2);
        EXPECT_EQ(dir.read(QStringLiteral("bridge.json")), QByteArray(c.after));
        EXPECT_EQ(everything(dir), QStringList{QStringLiteral("bridge.json")});
    }
}
