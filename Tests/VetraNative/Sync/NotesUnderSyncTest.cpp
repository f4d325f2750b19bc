// The notes tile's controller and drafts over a real store on disk, with the sync service
// talking to a local sync stand-in on 127.0.0.1: over many passes, against a server that
// works and against ones that fail, the notes stay the ones the user made, a note renamed
// by the pass follows its new id, and a failed pass makes the service wait before the next.
#include "VetraNative/Sync/SyncService.h"

#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Sync/SyncPass.h"
#include "VetraCore/Today/TaskModel.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include "Support/EventLoop.h"
#include "Support/LocalHTTP.h"
#include "Support/NotesSyncRig.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QMap>
#include <QSet>

using namespace vetra;
using test::LocalHTTP;

namespace {

enum class Server { works, notFound, garbled };

const char* name(Server s) {
    switch (s) {
    case Server::works: return "a working server";
    case Server::notFound: return "a server answering 404";
    case Server::garbled: return "a server answering garbage with 200";
    }
    return "";
}

// The shared rig with a local sync stand-in that keeps what it is sent.
struct NotesSyncRig : test::NotesSyncRig {
    LocalHTTP server;
    Server mode = Server::works;
    QMap<QString, JSONValue> held; // the stand-in's notes by id

    explicit NotesSyncRig(Server m) : mode(m) {
        server.answer = [this](const LocalHTTP::Seen& s) { return reply(s); };
        syncWith(server.url());
    }

    LocalHTTP::Reply reply(const LocalHTTP::Seen& s) {
        if (mode == Server::notFound) return {404, "<html>Not Found</html>", "text/html"};
        if (mode == Server::garbled) return {200, "\x01garbled{\"notes\":["};
        if (s.path == "/sync/notes/push") {
            for (const JSONObject& n : Sync::records((*JSONValue::parse(s.body))[QStringLiteral("notes")])) {
                JSONObject kept = n;
                kept.insert(QStringLiteral("updatedAt"), Sync::iso(now));
                held.insert(Sync::recordKey(n), kept);
            }
            return {200, "{}"};
        }
        if (s.path.startsWith("/sync/notes/pull")) {
            JSONArray all;
            for (const JSONValue& n : std::as_const(held)) all.append(n);
            return {200, *JSONValue::object({{"notes", all}, {"now", Sync::iso(now)}}).write()};
        }
        if (s.path.startsWith("/sync/tasks/pull")) return {200, *JSONValue::object({{"tasks", JSONArray()}, {"now", Sync::iso(now)}}).write()};
        return {200, "{}"};
    }

    // Long enough for the controller to hear the pass's writes and for a debounce to fire.
    void settle() { test::waitFor([] { return false; }, 250); }
    int posts() const {
        int n = 0;
        for (const auto& s : server.seen) n += s.method == "POST";
        return n;
    }
    static int titled(const QList<Draft>& list, const QString& title) {
        int n = 0;
        for (const Draft& d : list) n += d.title == title;
        return n;
    }
};

} // namespace

TEST(NotesUnderSync, ManyPassesKeepTheNotesTheUserMade) {
    for (const Server mode : {Server::works, Server::notFound, Server::garbled}) {
        SCOPED_TRACE(name(mode));
        NotesSyncRig rig(mode);
        rig.notes->start();
        rig.notes->setField(QStringLiteral("Buy milk"));
        rig.notes->capture();
        ASSERT_TRUE(test::waitFor([&] { return rig.stored().size() == 2; }));
        rig.sync->start();
        ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() >= 1 && !rig.sync->running(); }));
        rig.settle();
        const int afterStart = rig.sync->passes();
        std::optional<QString> welcomeId;
        int renamedAgain = 0;
        for (int pass = 0; pass < 15; ++pass) {
            const SyncStatus s = rig.syncNow();
                EXPECT_EQ(s.lastError.has_value(), mode != Server::works) << s.lastError.value_or(QString()).toStdString();
            rig.settle();
            // The welcome note is renamed by the first pass and keeps that id from then on.
            for (const Draft& d : rig.notes->drafts())
                if (d.title == QLatin1String("Welcome to Notes") && d.id && TaskModel::isUuid(*d.id)) {
                    if (!welcomeId) welcomeId = d.id;
                    if (d.id != welcomeId) ++renamedAgain;
                }
        }
        EXPECT_TRUE(welcomeId) << "the welcome note got a new id";
        EXPECT_EQ(renamedAgain, 0) << "and kept it";
        EXPECT_EQ(rig.sync->passes(), afterStart + 15) << "a write of the app's own after a pass starts no pass";
        EXPECT_EQ(rig.notes->drafts().size(), 2);
        EXPECT_EQ(NotesSyncRig::titled(rig.notes->drafts(), QStringLiteral("Welcome to Notes")), 1) << "copies on the tile";
        EXPECT_EQ(NotesSyncRig::titled(rig.notes->drafts(), QStringLiteral("Buy milk")), 1);
        EXPECT_EQ(rig.stored().size(), 2) << "on disk";
        EXPECT_EQ(rig.notes->meta().toStdString(), "1 in Pindle") << "the welcome note is not the user's to move";
        if (mode == Server::works) {
            EXPECT_EQ(rig.held.size(), 2) << "the server holds one copy of each";
        }
        // What the store holds on disk reads back the same in a fresh store.
        VetraStore reread(rig.dir.file(QStringLiteral("data")));
        EXPECT_EQ(Sync::records(reread.value(QStringLiteral("notes"))).size(), 2);
    }
}

TEST(NotesUnderSync, AnOpenDraftFollowsItsNewId) {
    NotesSyncRig rig(Server::works);
    rig.notes->start();
    const QString oldKey = QStringLiteral("d:") + NotesModel::welcomePrefix + QStringLiteral("1");
    rig.notes->openNote(oldKey);
    ASSERT_TRUE(rig.notes->open());
    rig.notes->togglePin(oldKey);
    ASSERT_TRUE(test::waitFor([&] { return rig.notes->pins().contains(oldKey); }));
    rig.sync->start();
    ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() >= 1 && !rig.sync->running(); }));
    ASSERT_TRUE(test::waitFor([&] { return rig.notes->open() && rig.notes->open()->key != oldKey; }));
    const QString newId = *rig.notes->drafts().value(0).id;
    EXPECT_TRUE(TaskModel::isUuid(newId));
    EXPECT_EQ(rig.notes->open()->id, newId);
    EXPECT_TRUE(rig.notes->pins().contains(QStringLiteral("d:") + newId));
    // An edit saved now lands on the renamed note, not on a new one.
    rig.notes->startEditing();
    rig.notes->setEditorText(QStringLiteral("# Welcome to Notes\n\nMy own words."));
    rig.notes->saveEdit();
    ASSERT_TRUE(test::waitFor([&] { return rig.stored().value(0).value(QStringLiteral("body")) == JSONValue("My own words."); }));
    EXPECT_EQ(rig.stored().size(), 1);
    EXPECT_EQ(Sync::recordKey(rig.stored().value(0)), newId);
}

TEST(NotesUnderSync, ADraftSavedUnderItsOldIdTakesTheNewOne) {
    // The controller saves before it has heard the pass that renamed the draft.
    NotesSyncRig rig(Server::works);
    Draft mine = NotesModel::welcome(QStringLiteral("2025-03-12T11:00:00.000Z"));
    rig.drafts.seedWelcome();
    const auto stamped = SyncPass::stampRows(rig.store.read(), QStringLiteral("2025-03-12T12:00:00.000Z"),
                                             [] { return QStringLiteral("eeeeeeee-0000-4000-8000-000000000001"); });
    rig.store.write(stamped.patch);
    mine.body = QStringLiteral("edited meanwhile");
    mine.updatedAt = QStringLiteral("2025-03-12T12:00:01.000Z");
    rig.drafts.save({mine});
    ASSERT_EQ(rig.stored().size(), 1);
    EXPECT_EQ(Sync::recordKey(rig.stored()[0]), QStringLiteral("eeeeeeee-0000-4000-8000-000000000001"));
    EXPECT_EQ(rig.stored()[0].value(QStringLiteral("body")), JSONValue("edited meanwhile"));
    // A draft deleted under its old id is gone under the new one too.
    rig.drafts.markDeleted(NotesModel::welcomePrefix + QStringLiteral("1"));
    rig.drafts.save({});
    EXPECT_TRUE(rig.stored().isEmpty());
}

TEST(NotesUnderSync, AFailedPassHoldsChangesOffOnTheLadder) {
    for (const Server mode : {Server::notFound, Server::garbled}) {
        SCOPED_TRACE(name(mode));
        NotesSyncRig rig(mode);
        rig.notes->start();
        rig.sync->start();
        ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() >= 1 && !rig.sync->running(); }));
        rig.settle();
        ASSERT_TRUE(rig.sync->status().lastError);
        const int passes = rig.sync->passes();
        const int posts = rig.posts();
        EXPECT_EQ(rig.sync->heldUntil(), rig.now + 30'000);
        // The user writes notes, the panel opens: nothing goes out during the wait.
        for (int i = 0; i < 5; ++i) {
            rig.notes->setField(QStringLiteral("Thought %1").arg(i));
            rig.notes->capture();
            rig.settle();
            rig.sync->panelOpened();
        }
        EXPECT_EQ(rig.sync->passes(), passes);
        EXPECT_EQ(rig.posts(), posts);
        EXPECT_EQ(rig.sync->retryArmedMs(), 30'000) << "the pass that ends the wait is armed";
        // Once the wait is over a change starts a pass; it fails, and the next wait is longer.
        rig.now += 30'000;
        rig.notes->setField(QStringLiteral("After the wait"));
        rig.notes->capture();
        ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() == passes + 1 && !rig.sync->running(); }));
        EXPECT_GT(rig.posts(), posts);
        EXPECT_EQ(rig.sync->heldUntil(), rig.now + 120'000);
        rig.now += 120'000;
        rig.syncNow();
        EXPECT_EQ(rig.sync->heldUntil(), rig.now + 600'000);
        rig.now += 600'000;
        rig.syncNow();
        EXPECT_EQ(rig.sync->heldUntil(), rig.now + 600'000) << "ten minutes once the ladder has run out";
        // A pass that succeeds ends the wait: the next change goes out after the debounce.
        rig.mode = Server::works;
        rig.syncNow();
        EXPECT_EQ(rig.sync->heldUntil(), 0);
        const int before = rig.sync->passes();
        rig.notes->setField(QStringLiteral("Online again"));
        rig.notes->capture();
        ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() == before + 1 && !rig.sync->running(); }));
        EXPECT_EQ(rig.notes->drafts().size(), 8);
    }
}

TEST(NotesUnderSync, AnAnswerThatIsNoSyncAnswerIsAFailure) {
    struct Case {
        LocalHTTP::Reply reply;
        const char* path; // the request whose answer it is
        QString error;
    } cases[] = {
        {{200, "\x01garbled"}, "/sync/check-in", QStringLiteral("POST /sync/check-in -> unreadable answer")},
        {{200, "[1,2]"}, "/sync/tasks/pull", QStringLiteral("GET /sync/tasks/pull -> unreadable answer")},
        {{200, "\"text\""}, "/sync/notes/pull", QStringLiteral("GET /sync/notes/pull -> unreadable answer")},
        {{200, ""}, "/sync/notes/pull", QStringLiteral("GET /sync/notes/pull -> unreadable answer")},
        {{404, "{}"}, "/sync/notes/pull", QStringLiteral("GET /sync/notes/pull -> 404")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        NotesSyncRig rig(Server::works);
        rig.server.answer = [&](const LocalHTTP::Seen& s) {
            return s.path.startsWith(c.path) ? c.reply : rig.reply(s);
        };
        rig.sync->start();
        ASSERT_TRUE(test::waitFor([&] { return rig.sync->passes() >= 1 && !rig.sync->running(); }));
        EXPECT_EQ(rig.sync->status().lastError, c.error);
        EXPECT_FALSE(rig.sync->status().lastSuccessAt);
        EXPECT_GT(rig.sync->heldUntil(), 0);
    }
}
