// The one atomic file writer: a reader sees the old file or the new one, never a mix, and a
// failed write leaves the target and its folder as they were.
#include "VetraCore/Store/AtomicFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <QFileInfo>
#include <sys/stat.h>

using namespace vetra;
using vetra::test::TempDir;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

QStringList leftovers(const TempDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp-"));
}

TEST(AtomicFile, ReplacesTheFileWithItsModeAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::optional<mode_t> mode;
        mode_t expected;
    };
    for (const Case& c : {Case{"private by default", std::nullopt, 0600}, Case{"a mode kept", 0644, 0644}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("settings.json"), "old");
        ASSERT_TRUE(writeFileAtomically(path, "new and longer", c.mode));
        EXPECT_EQ(dir.read(QStringLiteral("settings.json")), "new and longer");
        EXPECT_EQ(modeOf(path), c.expected);
        EXPECT_TRUE(leftovers(dir).isEmpty()) << leftovers(dir).join(u' ').toStdString();
    }
}

// A file rewritten in place would show a reader that opened it first a cut or mixed file;
// the rename leaves that reader the whole old one.
TEST(AtomicFile, AReaderThatOpenedTheOldFileKeepsAllOfIt) {
    TempDir dir;
    const QByteArray old(64 * 1024, 'o');
    const QString path = dir.write(QStringLiteral("settings.json"), old);
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeFileAtomically(path, "{}"));
    EXPECT_EQ(reader.readAll(), old);
    EXPECT_EQ(dir.read(QStringLiteral("settings.json")), "{}");
}

TEST(AtomicFile, AFailedWriteLeavesEverythingAsItWasAndSaysWhy) {
    struct Case {
        const char* name;
        const char* target;
        int error;
    };
    for (const Case& c : {Case{"no such folder", "missing/settings.json", ENOENT},
                          Case{"a folder in the way", "taken", EISDIR}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(QStringLiteral("taken/keep"), "kept");
        int error = 0;
        EXPECT_FALSE(writeFileAtomically(dir.file(QString::fromLatin1(c.target)), "new", std::nullopt, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(dir.read(QStringLiteral("taken/keep")), "kept");
        EXPECT_FALSE(dir.exists(QStringLiteral("missing")));
        EXPECT_TRUE(leftovers(dir).isEmpty()) << leftovers(dir).join(u' ').toStdString();
    }
}

} // namespace

namespace {

void stamp(const QString& path, double msAgo, double now) {
    const double at = (now - msAgo) / 1000;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(at);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// What a save cut short by a crash leaves behind goes at the next start; a save still in
// progress (young) and every other file stay.
TEST(AtomicFile, StaleTemporariesOfOurPatternAreRemoved) {
    TempDir dir;
    const double now = 1'800'000'000'000.0;
    struct Case {
        const char* name;
        double ageMs;
        bool removed;
    };
    const Case cases[] = {
        {"vetra-store.json.tmp-AbC123", 3'600'000, true},
        {"snapshot.json.tmp-zz09QQ", 61'000, true},
        {"vetra-store.json.tmp-Young1", 5'000, false},      // a save in progress
        {"vetra-store.json", 3'600'000, false},             // the file itself
        {"notes.tmp-AbC12", 3'600'000, false},              // five characters, not mkostemp's six
        {"notes.tmp-AbC1234", 3'600'000, false},            // seven
        {"notes.tmp-AbC_12", 3'600'000, false},             // not mkostemp's letters
        {".tmp-AbC123", 3'600'000, false},                  // no target name
        {"vetra-store.json.corrupt-2026", 3'600'000, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name), QByteArray(1000, 'x'));
        stamp(path, c.ageMs, now);
    }
    // A folder of that name is never touched.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("old.tmp-Folder")));
    EXPECT_EQ(removeStaleTemporaries(dir.path(), now), 2);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.file(QString::fromLatin1(c.name))), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("old.tmp-Folder"))).isDir());
    EXPECT_EQ(removeStaleTemporaries(dir.file(QStringLiteral("missing")), now), 0);
}

TEST(AtomicFile, PrivateFoldersAreMadeWithModeSevenHundred) {
    TempDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString deep = dir.path() + QStringLiteral("/a/b/c");
    ASSERT_TRUE(makePrivateFolder(deep));
    for (const char* sub : {"/a", "/a/b", "/a/b/c"})
        EXPECT_EQ(modeOf(dir.path() + QLatin1String(sub)), mode_t(0700)) << sub;
    // A folder already there keeps its mode.
    EXPECT_EQ(modeOf(dir.path()), mode_t(0755));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/open")));
    ::chmod(QFile::encodeName(dir.path() + QStringLiteral("/open")).constData(), 0755);
    EXPECT_TRUE(makePrivateFolder(dir.path() + QStringLiteral("/open")));
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/open")), mode_t(0755));
    // A file in the way: no folder.
    dir.write(QStringLiteral("file"), "x");
    EXPECT_FALSE(makePrivateFolder(dir.path() + QStringLiteral("/file/sub")));
}
