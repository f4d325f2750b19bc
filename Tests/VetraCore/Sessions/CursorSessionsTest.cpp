#include "VetraCore/Sessions/CursorSessions.h"

#include "FoldTable.h"

#include <QCryptographicHash>

using namespace vetra;
using namespace vetra::test;

TEST(CursorSessionsTest, TranscriptFixtureFoldTable) {
    const QStringList lines = fixtureLines("cursor-transcript.jsonl");
    ASSERT_EQ(lines.size(), 9);
    const std::vector<FoldRow> table = {
        {0, K::user, false, none, S("fix the tests"), S("cursor:1"), 1, 0, ""},
        {1, K::assistantText, none, none, S("Let me run them first."), S("cursor:2"), 1, 0, ""},
        {2, K::assistantTool, false, S("Shell"), S("npm test"), S("cursor:3"), 1, 0, "tool"},
        {3, K::assistantTool, false, S("Shell"), S("npm test"), S("cursor:3"), 1, 0, "tool"},
        {4, K::assistantText, none, S("Shell"), S("Fixed the rounding in cart.ts."), S("cursor:4"), 1, 0, ""},
        {5, K::assistantText, none, S("Shell"), S("Fixed the rounding in cart.ts."), S("cursor:4"), 1, 0, ""},
        {6, K::assistantText, none, S("Shell"), S("Fixed the rounding in cart.ts."), S("cursor:4"), 1, 0, ""},
        {7, K::user, false, S("Shell"), none, S("cursor:5"), 2, 0, ""},
        {8, K::user, false, S("Shell"), none, S("cursor:5"), 2, 0, ""},
    };
    TranscriptState state;
    checkFoldTable(
        lines, table, lineByLine(Transcript::foldCursor),
        [&](int index, TranscriptState& s) {
            if (index == 2) {
                EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, QString("npm test")}));
            }
        },
        state);
    EXPECT_EQ(state.permissionMode, QString("auto"));
    EXPECT_EQ(state.rev, 5);
    EXPECT_EQ(state.lastAt, 0);
    EXPECT_FALSE(state.saidRaw);
    ASSERT_TRUE(state.recent);
    EXPECT_EQ(state.recent->size(), 4);
    EXPECT_FALSE(state.recent->first().at);
    EXPECT_EQ(Transcript::foldCursor(lines), state);

    TranscriptState only;
    Transcript::foldCursor(QStringList{R"({"role":"assistant","message":{"content":[]}})"}, only);
    EXPECT_EQ(only.permissionMode, QString("auto"));
    EXPECT_FALSE(only.rev);
}

TEST(CursorSessionsTest, LocateTranscriptsAndChatStores) {
    const QString root = "/home/dana/.cursor/projects";
    using P = std::optional<std::pair<QString, QString>>;
    EXPECT_EQ(CursorSessions::locate(root + "/home-dana-app/agent-transcripts/abc.jsonl", root),
              P({"abc", "home-dana-app"}));
    EXPECT_EQ(CursorSessions::locate(root + "/home-dana-app/agent-transcripts/abc/abc.jsonl", root),
              P({"abc", "home-dana-app"}));
    EXPECT_EQ(CursorSessions::locate(root + "/home-dana-app/agent-transcripts/abc/def.jsonl", root), P());
    EXPECT_EQ(CursorSessions::locate(root + "/home-dana-app/other/abc.jsonl", root), P());
    EXPECT_EQ(CursorSessions::locate(root + "/home-dana-app/agent-transcripts/abc.json", root), P());
    EXPECT_EQ(CursorSessions::locate("/elsewhere/home-dana-app/agent-transcripts/abc.jsonl", root), P());
    EXPECT_EQ(CursorSessions::pairingSlug("home-dana-app"), "-home-dana-app");

    const QString chats = "/home/dana/.cursor/chats";
    EXPECT_EQ(CursorSessions::chatFolder(chats + "/0f1e/chat-9/store.db-wal", chats), QString("0f1e"));
    EXPECT_EQ(CursorSessions::chatFolder(chats + "/0f1e/chat-9/store.db", chats), QString("0f1e"));
    EXPECT_FALSE(CursorSessions::chatFolder(chats + "/0f1e/store.db", chats));
    EXPECT_FALSE(CursorSessions::chatFolder(chats + "/0f1e/chat-9/notes.txt", chats));

    EXPECT_EQ(CursorSessions::chatHash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CursorSessions::chatHash("/home/dana/src/web"),
              QCryptographicHash::hash("/home/dana/src/web", QCryptographicHash::Md5).toHex());
}

TEST(CursorSessionsTest, RebuildsTheWorkingFolderFromTheSlug) {
    QMap<QString, QStringList> tree = {
        {"/", {"home", "tmp"}},
        {"/home", {"dana"}},
        {"/home/dana", {"my", "my.app", "my-app", ".config"}},
        {"/home/dana/.config", {"cursor"}},
    };
    const CursorSessions::Lister list = [&](const QString& folder) -> std::optional<QStringList> {
        if (!tree.contains(folder)) return std::nullopt;
        return tree.value(folder);
    };
    // my.app comes before my-app and wins the tie; both beat the shorter my.
    EXPECT_EQ(CursorSessions::cwdFromSlug("home-dana-my-app", list), QString("/home/dana/my.app"));
    tree["/home/dana"] = QStringList{"my", "my-app", "my.app"};
    EXPECT_EQ(CursorSessions::cwdFromSlug("home-dana-my-app", list), QString("/home/dana/my-app"));
    EXPECT_EQ(CursorSessions::cwdFromSlug("home-dana-my", list), QString("/home/dana/my"));
    tree["/home/dana"] = QStringList{".config"};
    EXPECT_EQ(CursorSessions::cwdFromSlug("home-dana--config-cursor", list),
              QString("/home/dana/.config/cursor"));
    EXPECT_FALSE(CursorSessions::cwdFromSlug("home-dana-config", list));
    EXPECT_FALSE(CursorSessions::cwdFromSlug("home-dana--config-cursor-deeper", list)); // unreadable folder
    EXPECT_FALSE(CursorSessions::cwdFromSlug("srv-x", list));
}

TEST(CursorSessionsTest, BusyStateStandsForAWrite) {
    EXPECT_EQ(CursorSessions::busyState(std::nullopt), TranscriptState());
    const TranscriptState s = CursorSessions::busyState(1734400000123.0);
    EXPECT_EQ(s.lastAt, 1734400000123.0);
    EXPECT_EQ(s.lastKind, LineKind::assistantText);
    EXPECT_EQ(s.lastText, QString("working"));
    EXPECT_EQ(s.lastKey, QString("cursor-chat@1734400000123"));
    EXPECT_EQ(s.rev, 1734400000123);
    EXPECT_EQ(CursorSessions::busyState(1734400000123.6).rev, s.rev);
}
