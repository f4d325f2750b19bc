// The drafts store: stored drafts and pins, the welcome draft, the clean-up at launch, spoken
// notes, and saves that never drop a draft someone else added meanwhile.
#include "VetraNative/Notes/NoteDrafts.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notes/NotesVault.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>

#include <thread>

using namespace vetra;
using vetra::test::TempDir;

namespace {

struct DraftsRig {
    TempDir dir;
    VetraStore store{dir.path()};
    QString vault = dir.file(QStringLiteral("vault"));
    std::shared_ptr<NotesVault> notes = std::make_shared<NotesVault>([this] { return vault; }, [] { return false; },
                                                                     [](const QString&) { return true; });
    NoteDrafts drafts{store, notes, [] { return 1'740'820'500'000.0; }}; // 2025-03-01T09:15:00Z

    JSONArray stored() { return store["notes"] ? store["notes"]->items() : JSONArray{}; }
};

Draft draft(const char* id, const char* title) {
    Draft d;
    d.id = QString::fromLatin1(id);
    d.title = QString::fromLatin1(title);
    d.by = NotesModel::keptHere;
    return d;
}

} // namespace

TEST(NoteDrafts, TheWelcomeDraftOnlyWithoutAnyNotesKey) {
    for (const JSONValue& present : {JSONValue(), JSONValue(JSONArray{})}) {
        DraftsRig rig;
        rig.store.write({{"notes", present}});
        EXPECT_FALSE(rig.drafts.seedWelcome());
        EXPECT_EQ(rig.store["notes"], present);
    }
    DraftsRig rig;
    EXPECT_TRUE(rig.drafts.seedWelcome());
    ASSERT_EQ(rig.drafts.drafts().size(), 1);
    EXPECT_EQ(rig.drafts.drafts()[0].id, QString("welcome-1"));
    EXPECT_EQ(rig.drafts.drafts()[0].updatedAt, QString("2025-03-01T09:15:00.000Z"));
    EXPECT_FALSE(rig.drafts.seedWelcome());
}

TEST(NoteDrafts, RestoreCleansOnlyWhatNeedsIt) {
    DraftsRig rig;
    rig.store.write({{"notes", JSONArray{3, JSONValue::object({{"title", "A"}})}}});
    EXPECT_EQ(rig.drafts.restore(), 1);
    const auto kept = rig.drafts.drafts();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id->size(), 36);
    EXPECT_EQ(*kept[0].id, kept[0].id->toLower());
    EXPECT_EQ(kept[0].updatedAt, QString("2025-03-01T09:15:00.000Z"));
    // A clean list writes nothing.
    int writes = 0;
    auto sub = rig.store.onWrite([&](const JSONObject&) { ++writes; });
    EXPECT_EQ(rig.drafts.restore(), 0);
    EXPECT_EQ(writes, 0);
    // Missing or not a list: nothing.
    DraftsRig other;
    EXPECT_EQ(other.drafts.restore(), 0);
    EXPECT_FALSE(other.store["notes"]);
}

TEST(NoteDrafts, PinsReadLooselyAndSaveSorted) {
    DraftsRig rig;
    rig.store.write({{"notePins", JSONArray{1, true, "d:abc"}}});
    EXPECT_EQ(rig.drafts.pins(), (QSet<QString>{"1", "true", "d:abc"}));
    rig.drafts.savePins({"v:/b", "d:a"});
    EXPECT_EQ(rig.store["notePins"], JSONValue(JSONArray{"d:a", "v:/b"}));
}

TEST(NoteDrafts, DeletedIdsAreKeptOnceForTheRun) {
    DraftsRig rig;
    rig.drafts.markDeleted("x");
    rig.drafts.markDeleted("x");
    EXPECT_EQ(rig.drafts.deleted(), QSet<QString>{"x"});
    NoteDrafts relaunched(rig.store, rig.notes);
    EXPECT_TRUE(relaunched.deleted().isEmpty());
}

TEST(NoteDrafts, ASpokenNoteWithoutAVaultBecomesTheFirstDraft) {
    DraftsRig rig;
    rig.drafts.save({draft("a", "Older")});
    const QString title(70, u't');
    const NoteWrite w = rig.drafts.voiceNote(title, "");
    EXPECT_EQ(w.target, NoteWrite::Target::local);
    EXPECT_EQ(w.reason, VaultRules::Say::noVault);
    const auto list = rig.drafts.drafts();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].title, QString(60, u't'));
    EXPECT_EQ(list[0].body, "Captured by voice.");
    EXPECT_EQ(list[0].via, QString("voice"));
    EXPECT_EQ(list[0].by, "Not saved locally: no vault connected.");
    EXPECT_EQ(NoteDrafts::voiceSentence(w, "Call"), "Note \"Call\" saved locally.");
    // With a vault it is a file there, and no draft.
    QDir().mkpath(rig.vault);
    const NoteWrite written = rig.drafts.voiceNote("Call Mum", "at five");
    EXPECT_EQ(written.target, NoteWrite::Target::obsidian);
    EXPECT_EQ(rig.drafts.drafts().size(), 2);
    EXPECT_EQ(NoteDrafts::voiceSentence(written, "Call Mum"), "Note \"Call Mum\" written to Obsidian.");
}

// The controller saves the list it holds; a draft another writer added in the meantime (a
// spoken note, a sync) stays, while drafts deleted or moved in this run go.
TEST(NoteDrafts, ASaveNeverDropsADraftAddedMeanwhile) {
    DraftsRig rig;
    rig.drafts.save({draft("a", "A"), draft("b", "B")});
    const QList<Draft> held = rig.drafts.drafts();
    rig.drafts.voiceNote("Spoken", "meanwhile");
    rig.drafts.markDeleted("b");
    QList<Draft> mine = held;
    mine.removeLast();
    mine[0].title = "A edited";
    rig.drafts.save(mine);
    const auto list = rig.drafts.drafts();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].title, "Spoken");
    EXPECT_EQ(list[1].title, "A edited");
}

TEST(NoteDrafts, SpokenNotesFromAnotherThreadAreAllKept) {
    DraftsRig rig;
    std::thread voice([&] {
        for (int i = 0; i < 30; ++i)
            rig.drafts.voiceNote(QStringLiteral("v%1").arg(i), "x");
    });
    for (int i = 0; i < 30; ++i) {
        QList<Draft> mine = rig.drafts.drafts();
        mine.append(draft(QByteArray("m" + QByteArray::number(i)).constData(), "mine"));
        rig.drafts.save(mine);
    }
    voice.join();
    int spoken = 0, own = 0;
    for (const Draft& d : rig.drafts.drafts())
        (d.via ? spoken : own)++;
    EXPECT_EQ(spoken, 30);
    EXPECT_EQ(own, 30);
}
