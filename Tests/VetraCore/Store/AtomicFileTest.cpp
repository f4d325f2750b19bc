// The one atomic file writer: a reader sees the old file or the new one, never a mix, and a
// failed write leaves the target and its folder as they were.
#include "VetraCore/Store/AtomicFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <cerrno>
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
