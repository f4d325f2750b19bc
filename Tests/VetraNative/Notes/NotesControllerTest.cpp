// The notes controller over a real vault in a temporary folder, a private store and its own
// tile context: listing, capture, search, opening, editing and saving, moving drafts, and the
// guards that keep every edit.
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/WorkOpen.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notes/FolderWatcher.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesVault.h"

#include "Support/ContextStandIns.h"
#include "Support/FullDisk.h"
#include "VetraNative/Support/SaveWatch.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QUrl>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vetra;
using vetra::test::TempDir;
using vetra::test::waitFor;
using Message = NotesController::Message;

namespace {

struct ControllerRig {
    TempDir dir;
    QString vault = dir.file(QStringLiteral("Vault"));
    bool inApp = false;
    VetraStore store{dir.file(QStringLiteral("data"))};
    std::shared_ptr<NotesVault> notesVault = std::make_shared<NotesVault>(
        [this] { return vault; }, [this] { return inApp; }, [](const QString&) { return true; });
    NoteDrafts drafts{store, notesVault};
    TileContext ctx{false};
    test::RecordingPill pill{ctx};
    QList<QPair<Mood, double>> flashes() const {
        QList<QPair<Mood, double>> out;
        for (const auto& f : pill.flashes)
            out << qMakePair(f.mood, f.ms);
        return out;
    }
    Connections::Listener connections;
    std::optional<QString> picked;
    QStringList savedVaults;
    // With `retryMs`, what a refused save tells the user, and its watch.
    QStringList told;
    std::unique_ptr<SaveWatch> saves;
    std::unique_ptr<NotesController> notes;

    explicit ControllerRig(bool withVault = true, int retryMs = 0) {
        if (withVault) QDir().mkpath(vault);
        NotesController::Deps d;
        if (retryMs > 0) {
            SaveWatch::Deps watch;
            watch.tell = [this](const QString& title, const QString& sentence) { told << title + " / " + sentence; };
            watch.retryMs = retryMs;
            saves = std::make_unique<SaveWatch>(watch);
            d.saves = saves.get();
        }
        d.vault = notesVault;
        d.drafts = &drafts;
        d.store = &store;
        d.context = &ctx;
        d.onConnections = [this](Connections::Listener fn) {
            connections = std::move(fn);
            return Subscription([] {});
        };
        d.pickFolder = [this](const QString&, const QString&, const QString&) { return picked; };
        d.saveVault = [this](QString folder) -> QCoro::Task<void> {
            savedVaults << folder;
            vault = folder;
            co_return;
        };
        notes = std::make_unique<NotesController>(std::move(d));
    }

    // Runs every queued vault call and applies its result.
    void settle() {
        ASSERT_TRUE(waitFor([&] {
            notes->drainQueue();
            QCoreApplication::processEvents();
            return notes->busy() == 0;
        }));
    }
    QString put(const QString& relative, const QByteArray& text, qint64 sec = 1'700'000'000) const {
        const QString path = vault + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        struct timespec t[2] = {{sec, 0}, {sec, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void startAndList() {
        notes->start();
        settle();
    }
    void openAndRead(const QString& key) {
        notes->openNote(key);
        settle();
        ASSERT_TRUE(notes->open());
        ASSERT_TRUE(notes->open()->readable) << (notes->message() ? notes->message()->text.toStdString() : "");
    }
    QStringList draftTitles() const {
        QStringList out;
        for (const Draft& d : notes->drafts())
            out << d.title;
        return out;
    }
};

} // namespace

TEST(NotesControllerStart, StartsOnceListsAndFollowsTheStore) {
    ControllerRig rig;
    rig.put("Vetra/Notes/a.md", "# A\nbody");
    rig.startAndList();
    FolderWatcher* watcher = rig.notes->watcher();
    rig.notes->start();
    EXPECT_EQ(rig.notes->watcher(), watcher);
    EXPECT_TRUE(rig.notes->vaultConnected());
    EXPECT_EQ(rig.notes->vaultName(), "Vault");
    ASSERT_EQ(rig.notes->vaultNotes().size(), 1);
    EXPECT_EQ(rig.draftTitles(), QStringList{"Welcome to Notes"});
    EXPECT_EQ(rig.notes->meta(), "Vault");
    EXPECT_EQ(watcher->watched().size(), 2);

    // Another writer's draft arrives through the store listener; an unrelated key does not reload.
    Draft other;
    other.id = QStringLiteral("other");
    other.title = QStringLiteral("From sync");
    other.by = QStringLiteral("Web");
    QList<Draft> list = rig.drafts.drafts();
    list.append(other);
    rig.store.write({{"notes", JSONValue(JSONArray{list[0].json(), other.json()})}});
    ASSERT_TRUE(waitFor([&] { return rig.notes->drafts().size() == 2; }));
    EXPECT_EQ(rig.notes->meta(), "Vault");
    rig.store.write({{"theme", "dark"}});
    vetra::test::turnTheLoop();
    EXPECT_EQ(rig.notes->drafts().size(), 2);

    // A changed connection other than Obsidian does nothing; Obsidian relists.
    rig.put("b.md", "# B\n");
    rig.connections({ConnectionId::github});
    vetra::test::turnTheLoop();
    rig.settle();
    EXPECT_EQ(rig.notes->vaultNotes().size(), 1);
    rig.connections({ConnectionId::obsidian});
    ASSERT_TRUE(waitFor([&] {
        rig.notes->drainQueue();
        return rig.notes->vaultNotes().size() == 2;
    }));
}

TEST(NotesControllerStart, MetaAndEmptyLines) {
    ControllerRig rig(false);
    EXPECT_EQ(rig.notes->empty().title, "Jot a thought. It stays here till a vault is set.");
    rig.startAndList();
    EXPECT_FALSE(rig.notes->vaultConnected());
    EXPECT_EQ(rig.notes->meta(), ""); // only the welcome draft, which never moves
    rig.notes->setField("One");
    rig.notes->capture();
    rig.notes->setField("Two");
    rig.notes->capture();
    rig.settle();
    EXPECT_EQ(rig.notes->meta(), "2 in Pindle");
    QDir().mkpath(rig.vault);
    rig.notes->refreshVault();
    rig.settle();
    EXPECT_EQ(rig.notes->meta(), "Vault, 2 not saved");
    EXPECT_EQ(rig.notes->empty().title, "An empty page.");
    rig.notes->startSearch();
    rig.notes->setField("zzz");
    rig.notes->fieldChanged();
    EXPECT_EQ(rig.notes->empty().title, "Nothing by that name.");
}

TEST(NotesControllerCapture, IntoTheVaultOrKeptAsADraftWithTheReason) {
    ControllerRig rig;
    rig.startAndList();
    rig.notes->setField("  Buy milk. Eggs too.  ");
    rig.notes->capture();
    EXPECT_EQ(rig.notes->field(), "");
    ASSERT_EQ(rig.notes->drafts().front().title, "Buy milk");
    EXPECT_EQ(rig.notes->drafts().front().by, "Saving to the vault");
    EXPECT_EQ(rig.notes->arriving(), QStringLiteral("d:") + *rig.notes->drafts().front().id);
    rig.settle();
    EXPECT_EQ(rig.draftTitles(), QStringList{"Welcome to Notes"});
    EXPECT_EQ(rig.notes->arriving(), QStringLiteral("v:") + rig.vault + QStringLiteral("/Vetra/Notes/buy-milk.md"));
    EXPECT_EQ(ControllerRig::read(rig.vault + QStringLiteral("/Vetra/Notes/buy-milk.md")), "# Buy milk\n\nEggs too.\n");
    ASSERT_FALSE(rig.flashes().isEmpty());
    EXPECT_EQ(rig.flashes().back().first, Mood::happy);
    EXPECT_EQ(rig.notes->vaultNotes().size(), 1);

    rig.inApp = true;
    rig.notes->setField("Kept here");
    rig.notes->capture();
    rig.settle();
    EXPECT_EQ(rig.notes->drafts().front().by, VaultRules::Say::inAppOnly);
    EXPECT_EQ(rig.drafts.drafts().front().title, "Kept here");
    EXPECT_EQ(rig.flashes().back(), qMakePair(Mood::thinking, 900.0));
    rig.notes->setField(" \n ");
    rig.notes->capture();
    EXPECT_EQ(rig.notes->field(), " \n ");
}

// A capture the full disk refuses says why on its row and, once, where the user is; the vault
// is asked again until room returns, and then the note is written and the row goes.
TEST(NotesControllerCapture, ACaptureAFullDiskRefusedIsWrittenOnceRoomReturns) {
    if (!test::FullDisk::allowed()) GTEST_SKIP() << test::FullDisk::why();
    test::FullDisk disk("NotesControllerCapture.ACaptureAFullDiskRefusedIsWrittenOnceRoomReturns");
    if (!disk.here()) return;
    ControllerRig rig(false, 50);
    rig.vault = disk.folder();
    rig.startAndList();
    disk.fill();
    rig.notes->setField("Call the plumber. Before Friday.");
    rig.notes->capture();
    rig.settle();
    ASSERT_TRUE(rig.draftTitles().contains(QStringLiteral("Call the plumber")));
    const Draft refused = rig.notes->drafts().front();
    EXPECT_EQ(refused.by, VaultRules::Say::couldNotWrite + QStringLiteral("No space left on device"));
    ASSERT_TRUE(waitFor([&] { return !rig.told.isEmpty(); }));
    EXPECT_EQ(rig.told, QStringList{"Not saved / " + SaveWatch::failedSentence(QStringLiteral("your new notes"), ENOSPC)});
    EXPECT_TRUE(rig.saves->failing(QStringLiteral("your new notes")));

    disk.makeRoom();
    ASSERT_TRUE(waitFor([&] {
        rig.notes->drainQueue();
        return !rig.draftTitles().contains(QStringLiteral("Call the plumber"));
    })) << "never written again";
    rig.settle();
    const QString file = disk.folder() + QStringLiteral("/Vetra/Notes/call-the-plumber.md");
    EXPECT_EQ(ControllerRig::read(file), "# Call the plumber\n\nBefore Friday.\n");
    EXPECT_FALSE(rig.saves->failing(QStringLiteral("your new notes")));
    for (const Draft& d : rig.drafts.drafts()) EXPECT_NE(d.id, refused.id) << "the stored drafts keep it";
    EXPECT_EQ(rig.told.size(), 1) << "told once";
    // Written once: the later asks found it there.
    EXPECT_EQ(QDir(disk.folder() + QStringLiteral("/Vetra/Notes")).entryList(QDir::Files).size(), 1);
}

// A note the list shows is on disk from the moment it shows, saying it is still on its way:
// a run killed before the vault answered (0.5 s after Enter, say) loses nothing. The next run
// takes the note on to the vault, once: a note the vault already took is not written again.
TEST(NotesControllerCapture, ANoteTheListShowsIsKeptBeforeTheVaultAnswers) {
    for (const bool vaultTookIt : {true, false}) {
        const char* name = vaultTookIt ? "the vault took it" : "the vault was not there yet";
        ControllerRig rig(vaultTookIt);
        rig.startAndList();
        rig.notes->setField("Buy milk. Eggs too.");
        rig.notes->capture();
        ASSERT_EQ(rig.notes->drafts().front().title, "Buy milk") << name;
        // The run ends here: the vault's write has run, its answer reaches nobody.
        rig.notes->drainQueue();
        rig.notes.reset();
        VetraStore disk(rig.dir.file(QStringLiteral("data")));
        NoteDrafts kept(disk, rig.notesVault);
        QStringList titles;
        for (const Draft& d : kept.drafts())
            if (d.title == "Buy milk") titles << d.by;
        EXPECT_EQ(titles, QStringList{"Saving to the vault"}) << name;

        // The next run.
        if (!vaultTookIt) QDir().mkpath(rig.vault);
        NotesController::Deps d;
        d.vault = rig.notesVault;
        d.drafts = &kept;
        d.store = &disk;
        d.context = &rig.ctx;
        NotesController next(std::move(d));
        next.start();
        ASSERT_TRUE(waitFor([&] {
            next.drainQueue();
            QCoreApplication::processEvents();
            return next.busy() == 0;
        })) << name;
        for (const Draft& draft : next.drafts())
            EXPECT_NE(draft.title, "Buy milk") << name;
        for (const Draft& draft : kept.drafts())
            EXPECT_NE(draft.title, "Buy milk") << name << ": still stored as a draft";
        const QStringList files = QDir(rig.vault + QStringLiteral("/Vetra/Notes")).entryList(QDir::Files);
        EXPECT_EQ(files, QStringList{"buy-milk.md"}) << name;
        EXPECT_EQ(ControllerRig::read(rig.vault + QStringLiteral("/Vetra/Notes/buy-milk.md")), "# Buy milk\n\nEggs too.\n") << name;
    }
}

// A capture edited before the vault answered stays a draft with its newer text.
TEST(NotesControllerCapture, ADraftEditedWhileItWasWrittenIsKept) {
    ControllerRig rig;
    rig.startAndList();
    rig.notes->setField("First words");
    rig.notes->capture();
    rig.notes->openNote(QStringLiteral("d:") + *rig.notes->drafts().front().id);
    rig.notes->startEditing();
    rig.notes->setEditorText("# First words\n\nand a second thought");
    rig.notes->saveEdit();
    rig.settle();
    ASSERT_EQ(rig.notes->drafts().size(), 2);
    EXPECT_EQ(rig.notes->drafts().front().body, "and a second thought");
    EXPECT_EQ(rig.drafts.drafts().front().body, "and a second thought");
}

TEST(NotesControllerSearch, DebouncedStaleResultsDroppedAndKeys) {
    ControllerRig rig;
    rig.put("Vetra/Notes/milk.md", "# Milk\n");
    for (int i = 0; i < 70; ++i)
        rig.put(QStringLiteral("old%1.md").arg(i), "# Old\nbread", 1'600'000'000 + i);
    rig.put("Vetra/Notes/buried.md", "# Buried\nmilk bread", 1'500'000'000);
    rig.startAndList();
    rig.notes->setField("keep this");
    rig.notes->startSearch();
    rig.notes->startSearch();
    EXPECT_EQ(rig.notes->field(), "");
    for (const char* typed : {"m", "mi", "milk"}) {
        rig.notes->setField(typed);
        rig.notes->fieldChanged();
    }
    EXPECT_EQ(rig.notes->query(), "milk");
    ASSERT_TRUE(waitFor([&] {
        rig.notes->drainQueue();
        return !rig.notes->found().isEmpty();
    }));
    // Only the note beyond the listing's 60 is a hit of its own; the listed one shows once.
    ASSERT_EQ(rig.notes->found().size(), 1);
    EXPECT_EQ(rig.notes->found()[0].title, "Buried");
    QStringList shown;
    for (const NoteRow& r : rig.notes->visibleRows())
        shown << r.title;
    EXPECT_EQ(shown, (QStringList{"Milk", "Buried"}));
    // Clearing the field while a search runs leaves nothing found.
    rig.notes->setField("bread");
    rig.notes->fieldChanged();
    rig.notes->setField("");
    rig.notes->fieldChanged();
    rig.settle();
    vetra::test::turnTheLoop();
    EXPECT_TRUE(rig.notes->found().isEmpty());
    // Escape: text, then the search itself (the capture text comes back), then nothing.
    rig.notes->setField("x");
    EXPECT_TRUE(rig.notes->escape());
    EXPECT_TRUE(rig.notes->searching());
    EXPECT_TRUE(rig.notes->escape());
    EXPECT_FALSE(rig.notes->searching());
    EXPECT_EQ(rig.notes->field(), "keep this");
    EXPECT_TRUE(rig.notes->escape());
    EXPECT_FALSE(rig.notes->escape());
    // Enter while searching opens the first row, or does nothing.
    rig.notes->startSearch();
    rig.notes->setField("nothing matches this");
    rig.notes->fieldChanged();
    rig.notes->submit();
    EXPECT_FALSE(rig.notes->open());
    rig.notes->setField("milk");
    rig.notes->fieldChanged();
    rig.notes->submit();
    ASSERT_TRUE(rig.notes->open());
    EXPECT_EQ(rig.notes->open()->title, "Milk");
}

TEST(NotesControllerEdit, OpenReadEditSaveKeepsTheFrontmatter) {
    ControllerRig rig;
    const QString path = rig.put("Vetra/Notes/plan.md", "---\ntags: [a]\n---\n# Plan\n\n- [ ] one\n- [ ] two\n");
    rig.startAndList();
    rig.openAndRead(QStringLiteral("v:") + path);
    EXPECT_EQ(rig.notes->open()->front, "---\ntags: [a]\n---\n");
    rig.notes->tick(2);
    rig.settle();
    EXPECT_EQ(ControllerRig::read(path), "---\ntags: [a]\n---\n# Plan\n\n- [x] one\n- [ ] two\n");
    rig.notes->startEditing();
    rig.notes->setEditorText("\n\n  ## Better Plan ##\n\nsteps");
    rig.notes->saveEdit();
    rig.settle();
    EXPECT_FALSE(rig.notes->editing());
    EXPECT_EQ(rig.notes->open()->title, "Better Plan");
    EXPECT_EQ(ControllerRig::read(path), "---\ntags: [a]\n---\n\n\n  ## Better Plan ##\n\nsteps");
    EXPECT_EQ(rig.flashes().back(), qMakePair(Mood::happy, 700.0));
}

// Two ticks in quick succession: the second save starts from the time the first one left.
TEST(NotesControllerEdit, QuickTicksBothLand) {
    ControllerRig rig;
    const QString path = rig.put("n.md", "- [ ] a\n- [ ] b\n- [ ] c");
    rig.startAndList();
    rig.openAndRead(QStringLiteral("v:") + path);
    rig.notes->tick(0);
    rig.notes->tick(1);
    rig.notes->tick(2);
    rig.settle();
    EXPECT_FALSE(rig.notes->message()) << rig.notes->message()->text.toStdString();
    EXPECT_EQ(ControllerRig::read(path), "- [x] a\n- [x] b\n- [x] c");
    EXPECT_EQ(rig.notes->open()->body, "- [x] a\n- [x] b\n- [x] c");
}

TEST(NotesControllerEdit, AConflictOffersTheirsOrACopy) {
    ControllerRig rig;
    const QString path = rig.put("n.md", "# N\nmine to be");
    rig.startAndList();
    rig.openAndRead(QStringLiteral("v:") + path);
    rig.notes->startEditing();
    rig.notes->setEditorText("# N\nmy words");
    rig.put("n.md", "# N\ntheir words", 1'700'000'100);
    rig.notes->saveEdit();
    rig.settle();
    ASSERT_TRUE(rig.notes->message());
    EXPECT_EQ(rig.notes->message()->text, VaultRules::Say::changed);
    EXPECT_EQ(rig.notes->message()->theirs->text, "# N\ntheir words");
    EXPECT_EQ(rig.notes->message()->mine, QString("# N\nmy words"));
    EXPECT_TRUE(rig.notes->editing());
    EXPECT_EQ(ControllerRig::read(path), "# N\ntheir words");
    // Saving again is refused the same way.
    rig.notes->saveEdit();
    rig.settle();
    EXPECT_EQ(ControllerRig::read(path), "# N\ntheir words");
    // Keep both: a copy of mine in the notes folder.
    rig.notes->saveMineAsCopy();
    rig.settle();
    EXPECT_EQ(rig.ctx.toastText(), QString("Saved as a copy in Vetra/Notes"));
    EXPECT_FALSE(rig.notes->message());
    EXPECT_FALSE(rig.notes->editing());
    EXPECT_EQ(ControllerRig::read(rig.vault + QStringLiteral("/Vetra/Notes/n-from-pindle.md")),
              "# N (from Pindle)\n\nmy words\n");
    // Settled, the note shows what is on disk, not the text it was opened with.
    EXPECT_EQ(rig.notes->open()->body, "# N\ntheir words");
    // Or take theirs.
    rig.notes->startEditing();
    rig.notes->setEditorText("again mine");
    rig.put("n.md", "# N\nnewer theirs", 1'700'000'200);
    rig.notes->saveEdit();
    rig.settle();
    rig.notes->showTheirs();
    EXPECT_FALSE(rig.notes->editing());
    EXPECT_EQ(rig.notes->open()->body, "# N\nnewer theirs");
    rig.notes->startEditing();
    rig.notes->setEditorText("# N\nfinally");
    rig.notes->saveEdit();
    rig.settle();
    EXPECT_EQ(ControllerRig::read(path), "# N\nfinally");
}

// While a conflict holds the user's text, Escape leaves the editor, the text and the answers as
// they are and asks for the keys on the answers, and the note cannot be closed or left for
// another; throwing the text away settles it, and the note then shows what is on disk.
TEST(NotesControllerEdit, AConflictKeepsTheTextUntilItIsAnswered) {
    ControllerRig rig;
    const QString path = rig.put("n.md", "# N\nmine to be");
    rig.put("o.md", "# O\nother");
    rig.startAndList();
    rig.openAndRead(QStringLiteral("v:") + path);
    rig.notes->startEditing();
    rig.notes->setEditorText("# N\nmy words");
    rig.put("n.md", "# N\ntheir words", 1'700'000'100);
    rig.notes->saveEdit();
    rig.settle();
    ASSERT_TRUE(rig.notes->keepsMine());
    int wanted = 0;
    QObject::connect(rig.notes.get(), &NotesController::answerWanted, [&wanted] { ++wanted; });
    for (int i = 0; i < 2; ++i) {
        rig.notes->editorEscape();
        EXPECT_EQ(wanted, i + 1) << "Escape did not ask for the keys on the answers";
        EXPECT_TRUE(rig.notes->editing());
        EXPECT_EQ(rig.notes->editorText(), "# N\nmy words");
        ASSERT_TRUE(rig.notes->message());
        EXPECT_EQ(rig.notes->message()->text, VaultRules::Say::changed);
        EXPECT_TRUE(rig.notes->message()->theirs);
    }
    rig.notes->closeNote();
    EXPECT_TRUE(rig.notes->open()) << "the note closed with the user's text in hand";
    rig.notes->openNote(QStringLiteral("v:") + rig.vault + QStringLiteral("/o.md"));
    EXPECT_EQ(rig.notes->open()->title, "N") << "another note took the place of the kept text";
    rig.notes->throwMineAway();
    rig.settle();
    EXPECT_FALSE(rig.notes->message());
    EXPECT_FALSE(rig.notes->editing());
    EXPECT_EQ(rig.notes->open()->body, "# N\ntheir words");
}

// O says in the note's box when no app takes the Obsidian link, and nothing when one does.
TEST(NotesControllerEdit, OpeningInObsidianSaysWhenNoAppTakesTheLink) {
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "an app takes it" : "no app takes it");
        QList<QUrl> asked;
        WorkOpen::Opener before = std::exchange(WorkOpen::opener(), [&asked, taken](const QUrl& url) {
            asked.append(url);
            return taken;
        });
        ControllerRig rig;
        const QString path = rig.put("n.md", "# N\nwords");
        rig.startAndList();
        rig.openAndRead(QStringLiteral("v:") + path);
        ASSERT_TRUE(rig.notes->open()->obsidianUrl);
        rig.notes->openInObsidian();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().scheme(), QStringLiteral("obsidian"));
        if (taken) EXPECT_FALSE(rig.notes->message());
        else {
            ASSERT_TRUE(rig.notes->message());
            EXPECT_EQ(rig.notes->message()->text, NotesController::noObsidian);
        }
        WorkOpen::opener() = std::move(before);
    }
}

// Another editor writes the open note with the very time it had when it was read: the
// save compares the bytes the editor started from, not the time, and keeps their text.
TEST(NotesControllerEdit, AnEditThatKeepsTheTimeIsStillAConflict) {
    ControllerRig rig;
    const QString path = rig.put("n.md", "# N\nfirst");
    rig.startAndList();
    rig.openAndRead(QStringLiteral("v:") + path);
    rig.notes->startEditing();
    rig.notes->setEditorText("# N\nmy words");
    rig.put("n.md", "# N\nTHEIR");
    rig.notes->saveEdit();
    rig.settle();
    ASSERT_TRUE(rig.notes->message());
    EXPECT_EQ(rig.notes->message()->text, VaultRules::Say::changed);
    EXPECT_EQ(ControllerRig::read(path), "# N\nTHEIR");
    // Taking theirs and saving at once goes in: the base is now their bytes.
    rig.notes->showTheirs();
    rig.notes->startEditing();
    rig.notes->setEditorText("# N\nagreed");
    rig.notes->saveEdit();
    rig.settle();
    EXPECT_FALSE(rig.notes->message());
    EXPECT_EQ(ControllerRig::read(path), "# N\nagreed");
}

// Closing the note, or opening another, while the editor holds changes first warns; only a
// second try drops them.
TEST(NotesControllerEdit, LeavingTheEditorNeverDropsTextAtOnce) {
    ControllerRig rig;
    const QString a = rig.put("a.md", "# A\ntext");
    rig.put("b.md", "# B\ntext");
    rig.startAndList();
    rig.openAndRead(QStringLiteral("v:") + a);
    rig.notes->startEditing();
    rig.notes->setEditorText("# A\nchanged");
    rig.notes->closeNote();
    ASSERT_TRUE(rig.notes->open());
    EXPECT_TRUE(rig.notes->editing());
    EXPECT_TRUE(rig.notes->armedDiscard());
    EXPECT_EQ(rig.notes->message()->text, NotesController::unsavedWarning);
    rig.notes->openNote(QStringLiteral("v:") + rig.vault + QStringLiteral("/b.md"));
    EXPECT_EQ(rig.notes->open()->title, "B");
    rig.settle();

    rig.openAndRead(QStringLiteral("v:") + a);
    rig.notes->startEditing();
    rig.notes->setEditorText("# A\nchanged again");
    rig.notes->openNote(QStringLiteral("v:") + rig.vault + QStringLiteral("/b.md"));
    EXPECT_EQ(rig.notes->open()->title, "A");
    EXPECT_TRUE(rig.notes->armedDiscard());
    // Escape in the editor: the first arms, the second leaves; without changes it leaves at once.
    rig.notes->setArmedDiscard(false);
    rig.notes->editorEscape();
    EXPECT_TRUE(rig.notes->editing());
    rig.notes->editorEscape();
    EXPECT_FALSE(rig.notes->editing());
    rig.notes->startEditing();
    rig.notes->editorEscape();
    EXPECT_FALSE(rig.notes->editing());
    rig.notes->closeNote();
    EXPECT_FALSE(rig.notes->open());
    EXPECT_EQ(rig.notes->focusedKey(), QStringLiteral("v:") + a);
}

TEST(NotesControllerEdit, ALateReadOfAnotherNoteIsDroppedAndChangesOnDiskReload) {
    ControllerRig rig;
    const QString a = rig.put("a.md", "# A\nalpha");
    const QString b = rig.put("b.md", "# B\nbeta");
    rig.startAndList();
    rig.notes->openNote(QStringLiteral("v:") + a);
    rig.notes->openNote(QStringLiteral("v:") + b);
    rig.settle();
    EXPECT_EQ(rig.notes->open()->body, "# B\nbeta");
    // 1 ms newer is no change; more is.
    rig.put("b.md", "# B\nbeta", 1'700'000'000);
    struct timespec t[2] = {{1'700'000'000, 1'000'000}, {1'700'000'000, 1'000'000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(b).constData(), t, 0);
    rig.notes->refreshVault();
    rig.settle();
    EXPECT_EQ(rig.notes->open()->mtime, 1'700'000'000'000);
    rig.put("b.md", "# Bee\nnew", 1'700'000'050);
    rig.notes->refreshVault();
    rig.settle();
    EXPECT_EQ(rig.notes->open()->body, "# Bee\nnew");
    EXPECT_EQ(rig.notes->open()->title, "Bee");
    EXPECT_EQ(rig.notes->open()->mtime, 1'700'000'050'000);
}

TEST(NotesControllerDrafts, EditingTickingMovingAndDeleting) {
    ControllerRig rig(false);
    rig.startAndList();
    rig.notes->setField("Plan: - [ ] call");
    rig.notes->capture();
    rig.settle();
    const QString key = QStringLiteral("d:") + *rig.notes->drafts().front().id;
    rig.notes->openNote(key);
    ASSERT_TRUE(rig.notes->open()->readable);
    EXPECT_EQ(rig.notes->open()->body, "# Plan\n\n- [ ] call\n");
    rig.notes->tick(2);
    EXPECT_EQ(rig.notes->drafts().front().body, "- [x] call");
    rig.notes->startEditing();
    rig.notes->setEditorText(QStringLiteral("# ") + QString(100, u'T') + QStringLiteral("\n\nbody"));
    rig.notes->saveEdit();
    EXPECT_EQ(rig.notes->drafts().front().title, QString(80, u'T'));
    rig.notes->startEditing();
    rig.notes->setEditorText("no heading");
    rig.notes->saveEdit();
    EXPECT_EQ(rig.notes->drafts().front().title, QString(80, u'T'));
    EXPECT_EQ(rig.notes->drafts().front().body, "no heading");

    // No vault: the move fails with the vault's reason as the message.
    rig.notes->draftToVault();
    rig.settle();
    EXPECT_EQ(rig.notes->message()->text, VaultRules::Say::noVault);
    EXPECT_TRUE(rig.notes->open());
    // A pin, then deleting: both lists are stored.
    rig.notes->togglePin(key);
    ASSERT_TRUE(waitFor([&] { return rig.notes->pins().contains(key); }));
    rig.notes->deleteDraft();
    EXPECT_FALSE(rig.notes->open());
    EXPECT_EQ(rig.draftTitles(), QStringList{"Welcome to Notes"});
    EXPECT_FALSE(rig.drafts.pins().contains(key));
    EXPECT_TRUE(rig.drafts.deleted().contains(key.mid(2)));
}

TEST(NotesControllerDrafts, MovingAllCountsAndKeepsWhatChangedMeanwhile) {
    ControllerRig rig(false);
    rig.startAndList();
    for (const char* text : {"First", "Second", "Third"}) {
        rig.notes->setField(text);
        rig.notes->capture();
    }
    rig.settle();
    QDir().mkpath(rig.vault);
    rig.notes->refreshVault();
    rig.settle();
    // One name is taken by a folder: that draft cannot be written.
    QDir().mkpath(rig.vault + QStringLiteral("/Vetra/Notes/second.md"));
    for (int n = 2; n <= 999; ++n)
        QDir().mkpath(rig.vault + QStringLiteral("/Vetra/Notes/second-%1.md").arg(n));
    rig.notes->moveAllToVault();
    // The first draft is edited while the move runs.
    const QString thirdKey = QStringLiteral("d:") + *rig.notes->drafts().front().id;
    rig.notes->openNote(thirdKey);
    rig.notes->startEditing();
    rig.notes->setEditorText("# Third\n\nmore");
    rig.notes->saveEdit();
    rig.settle();
    EXPECT_EQ(rig.ctx.toastText(), QString("Moved 2 of 3 to Vault"));
    EXPECT_EQ(rig.draftTitles(), (QStringList{"Third", "Second", "Welcome to Notes"}));
    EXPECT_EQ(rig.notes->drafts().front().body, "more");
    EXPECT_FALSE(rig.drafts.deleted().contains(thirdKey.mid(2)));
}

TEST(NotesControllerDrafts, AVoiceDraftMovesWithItsMarkOnlyInTheBulkMove) {
    ControllerRig rig(false);
    rig.startAndList();
    rig.drafts.voiceNote("Spoken", "words");
    ASSERT_TRUE(waitFor([&] { return rig.notes->drafts().size() == 2; }));
    QDir().mkpath(rig.vault);
    rig.notes->refreshVault();
    rig.settle();
    rig.notes->moveAllToVault();
    rig.settle();
    EXPECT_EQ(rig.ctx.toastText(), QString("Moved 1 to Vault"));
    EXPECT_TRUE(ControllerRig::read(rig.vault + QStringLiteral("/Vetra/Notes/spoken.md")).startsWith("---\nvia: voice"));
    // Only welcome drafts left: nothing happens, no toast.
    rig.ctx.setToastText(std::nullopt);
    rig.notes->moveAllToVault();
    rig.settle();
    EXPECT_FALSE(rig.ctx.toastText());
}

TEST(NotesControllerVault, ChoosingTheFolderSavesItAndRelists) {
    ControllerRig rig(false);
    rig.startAndList();
    rig.picked = std::nullopt;
    rig.notes->chooseVault();
    EXPECT_TRUE(rig.savedVaults.isEmpty());
    const QString other = rig.dir.file(QStringLiteral("Other"));
    QDir().mkpath(other);
    rig.picked = other;
    rig.notes->chooseVault();
    EXPECT_EQ(rig.savedVaults, QStringList{other});
    ASSERT_TRUE(waitFor([&] {
        rig.notes->drainQueue();
        return rig.notes->vaultConnected();
    }));
    EXPECT_EQ(rig.notes->vaultName(), "Other");
    EXPECT_EQ(rig.notes->watcher()->watched(), QStringList{other});
}

TEST(NotesControllerMessages, EqualityIgnoresTheirTime) {
    const Message a{"t", Message::Theirs{"x", 1}, std::nullopt};
    const Message b{"t", Message::Theirs{"x", 2}, std::nullopt};
    const Message c{"t", Message::Theirs{"y", 1}, std::nullopt};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, (Message{"t", std::nullopt, std::nullopt}));
}
