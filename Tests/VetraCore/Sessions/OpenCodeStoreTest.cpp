#include "VetraCore/Sessions/OpenCodeStore.h"

#include "Support/TempDir.h"

#include "SessionsFixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <sqlite3.h>

using namespace vetra;
using namespace vetra::test;

namespace {

constexpr double kOpenCodeNow = 1'700'000'000'000.0;

// A small OpenCode database with the tables and columns the reader uses.
class OpenCodeDb {
public:
    explicit OpenCodeDb(const QString& path) {
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        exec("CREATE TABLE session (id TEXT PRIMARY KEY, directory TEXT, time_updated INTEGER, tokens_input "
             "INTEGER,"
             " tokens_output INTEGER, parent_id TEXT, time_archived INTEGER);"
             "CREATE TABLE message (id TEXT PRIMARY KEY, session_id TEXT, time_created INTEGER, data TEXT);"
             "CREATE TABLE part (id TEXT PRIMARY KEY, message_id TEXT, session_id TEXT, time_updated INTEGER,"
             " data TEXT);");
    }
    ~OpenCodeDb() { sqlite3_close(db_); }

    void exec(const QString& sql) {
        char* err = nullptr;
        sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
        EXPECT_EQ(err, nullptr) << (err ? err : "");
        sqlite3_free(err);
    }
    void session(const QString& id, const QString& dir, double updated,
                 const QString& extra = QStringLiteral("NULL, NULL")) {
        exec(QStringLiteral("INSERT INTO session VALUES ('%1', '%2', %3, 100, 23, %4)")
                 .arg(id, dir, QString::number(qint64(updated)), extra));
    }
    void message(const QString& session, const QString& id, qint64 created, const QString& role) {
        exec(
            QStringLiteral(
                R"(INSERT INTO message VALUES ('%1', '%2', %3, '{"role":"%4","time":{"created":%3,"completed":%3}}'))")
                .arg(id, session, QString::number(created), role));
    }

private:
    sqlite3* db_ = nullptr;
};

TEST(OpenCodeStoreTest, MissingDatabaseGivesNothing) {
    test::TempDir tmp;
    EXPECT_TRUE(OpenCodeStore::sessions(tmp.file(QStringLiteral("none.db")), {}, kOpenCodeNow, 90000).isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("none.db"))));
}

TEST(OpenCodeStoreTest, KeepsFourWarmPerFolderAndColdOnesOnlyWhileRunning) {
    test::TempDir tmp;
    const QString path = tmp.file(QStringLiteral("opencode.db"));
    {
        OpenCodeDb db(path);
        for (int i = 0; i < 6; ++i)
            db.session(QStringLiteral("w%1").arg(i), QStringLiteral("/a"), kOpenCodeNow - 1000 * (i + 1));
        db.session(QStringLiteral("cold"), QStringLiteral("/b"), kOpenCodeNow - 300000);
        db.session(QStringLiteral("child"), QStringLiteral("/a"), kOpenCodeNow, QStringLiteral("'w0', NULL"));
        db.session(QStringLiteral("archived"), QStringLiteral("/a"), kOpenCodeNow, QStringLiteral("NULL, 5"));
        db.message(QStringLiteral("w0"), QStringLiteral("m1"), qint64(kOpenCodeNow - 5000), QStringLiteral("user"));
        db.exec(
            QStringLiteral(R"(INSERT INTO part VALUES ('p1', 'm1', 'w0', %1, '{"type":"text","text":"hi"}'))")
                .arg(qint64(kOpenCodeNow - 10)));
    }
    auto list = OpenCodeStore::sessions(path, {}, kOpenCodeNow, 90000);
    EXPECT_EQ(ids(list), (QStringList{"w0", "w1", "w2", "w3"}));
    // Parts newer than the session row count as its last update.
    EXPECT_EQ(list[0].mtimeMs, kOpenCodeNow - 10);
    EXPECT_EQ(list[0].path, QStringLiteral("opencode:w0"));
    EXPECT_EQ(list[0].agent, AgentKind::opencode);
    EXPECT_EQ(list[0].state->rev, qint64(kOpenCodeNow - 10));
    EXPECT_EQ(list[0].state->cwd, QStringLiteral("/a"));
    EXPECT_EQ(list[0].state->tokens, 123);
    EXPECT_EQ(list[0].state->turns, 1);

    list = OpenCodeStore::sessions(path, {QStringLiteral("/b")}, kOpenCodeNow, 90000);
    EXPECT_TRUE(ids(list).contains(QStringLiteral("cold")));
}

TEST(OpenCodeStoreTest, FoldsTheSixNewestMessagesAndSkipsBrokenOnes) {
    test::TempDir tmp;
    const QString path = tmp.file(QStringLiteral("opencode.db"));
    {
        OpenCodeDb db(path);
        db.session(QStringLiteral("s"), QStringLiteral("/a"), kOpenCodeNow);
        for (int i = 1; i <= 7; ++i)
            db.message(QStringLiteral("s"), QStringLiteral("m%1").arg(i), qint64(kOpenCodeNow - 10000 + i),
                       QStringLiteral("user"));
        db.session(QStringLiteral("t"), QStringLiteral("/b"), kOpenCodeNow - 1);
        db.message(QStringLiteral("t"), QStringLiteral("good"), qint64(kOpenCodeNow - 100), QStringLiteral("user"));
        db.exec(QStringLiteral("INSERT INTO message VALUES ('bad', 't', %1, 'not json')").arg(qint64(kOpenCodeNow)));
    }
    const auto list = OpenCodeStore::sessions(path, {}, kOpenCodeNow, 90000);
    ASSERT_EQ(list.size(), 2);
    // The turn count covers every user message, the fold only the six newest.
    EXPECT_EQ(list[0].state->turns, 7);
    EXPECT_EQ(list[0].state->lastKey, QStringLiteral("oc:m7"));
    EXPECT_EQ(list[1].state->lastKey, QStringLiteral("oc:good"));
}

// SQLite reads "?" as the start of the URI's query, "#" as a fragment and decodes "%HH":
// a folder holding them must still open exactly the file asked for, never a neighbour.
TEST(OpenCodeStoreTest, OpensTheRightFileWhateverTheFolderIsCalled) {
    test::TempDir tmp;
    const QString odd = tmp.file(QStringLiteral("we?ird #dir%41"));
    {
        OpenCodeDb decoy(tmp.file(QStringLiteral("we")));
        decoy.session(QStringLiteral("decoy"), QStringLiteral("/d"), kOpenCodeNow);
        OpenCodeDb right(odd + QStringLiteral("/opencode.db"));
        right.session(QStringLiteral("real"), QStringLiteral("/r"), kOpenCodeNow);
    }
    EXPECT_EQ(ids(OpenCodeStore::sessions(odd + QStringLiteral("/opencode.db"), {}, kOpenCodeNow, 90000)),
              QStringList{QStringLiteral("real")});
    EXPECT_EQ(OpenCodeStore::readOnlyUri(QStringLiteral("/x/a?b#c%d e/o.db")),
              QByteArray("file:/x/a%3Fb%23c%25d%20e/o.db?mode=ro"));
}

TEST(OpenCodeStoreTest, NeverWritesTheDatabase) {
    test::TempDir tmp;
    const QString path = tmp.file(QStringLiteral("opencode.db"));
    {
        OpenCodeDb db(path);
        db.session(QStringLiteral("s"), QStringLiteral("/a"), kOpenCodeNow);
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_EQ(OpenCodeStore::sessions(path, {}, kOpenCodeNow, 90000).size(), 1);
}

} // namespace
