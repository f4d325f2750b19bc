// The notes vault on real temporary folders: listing, search, reading, saving with the
// conflict check, new notes, and links that must not be followed.
#include "VetraNative/Notes/NotesVault.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace vetra;
using vetra::test::TempDir;
namespace Say = VaultRules::Say;

namespace {

struct Rig {
    TempDir home;
    QString vault = home.file(QStringLiteral("My Vault"));
    bool inApp = false;
    bool readable = true;
    NotesVault notes{[this] { return vault; }, [this] { return inApp; }, [this](const QString&) { return readable; }};

    Rig() { QDir().mkpath(vault); }

    // Writes a note (relative to the vault) with a modification time in whole seconds.
    QString put(const QString& relative, const QByteArray& text, qint64 mtimeSec = 1'700'000'000) const {
        const QString path = vault + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        setTime(path, mtimeSec);
        return path;
    }
    static void setTime(const QString& path, qint64 sec, long nsec = 0) {
        struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }
    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

QStringList titles(const VaultNotesResult& r) {
    QStringList out;
    for (const auto& n : r.notes)
        out << n.title;
    return out;
}

} // namespace

TEST(NotesVaultListing, OnlyNoteFilesOfTheTwoFoldersNewestFirst) {
    Rig rig;
    rig.put("Vetra/Notes/fresh.md", "# Fresh\nbody", 1'700'000'300);
    rig.put("top.MD", "# Top\n", 1'700'000'200);
    rig.put("tie-in-vault.md", "# Tie vault\n", 1'700'000'100);
    rig.put("Vetra/Notes/tie-in-notes.md", "# Tie notes\n", 1'700'000'100);
    rig.put("Vetra/Notes/sub/deep.md", "# Deep\n", 1'700'000'400);
    rig.put("Other/elsewhere.md", "# Elsewhere\n", 1'700'000'400);
    rig.put(".hidden.md", "# Hidden\n", 1'700'000'400);
    rig.put("text.txt", "# Text\n", 1'700'000'400);
    rig.put("bad.md", QByteArray("\xff\xfe not utf-8"), 1'700'000'400);
    rig.put("big.md", QByteArray(300 * 1024, 'x'), 1'700'000'050);
    const auto r = rig.notes.list(60);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.vault, QString("My Vault"));
    EXPECT_EQ(titles(r), (QStringList{"Fresh", "Top", "Tie notes", "Tie vault", "big"}));
    const VaultNote& big = r.notes.back();
    EXPECT_EQ(big.firstLine, "");
    EXPECT_EQ(big.snippet, "");
    EXPECT_EQ(r.notes.front().folder, "Vetra/Notes");
    EXPECT_EQ(rig.notes.list(2).notes.size(), 2);
    EXPECT_TRUE(rig.notes.list(0).ok);
    EXPECT_TRUE(rig.notes.list(0).notes.isEmpty());
    EXPECT_TRUE(rig.notes.list(-1).notes.isEmpty());
}

TEST(NotesVaultListing, MissingUnreadableAndTrailingSlashVaults) {
    Rig rig;
    rig.put("a.md", "# A\n");
    rig.vault += QStringLiteral("/");
    EXPECT_EQ(rig.notes.list(5).notes.size(), 1);
    rig.vault = rig.home.file(QStringLiteral("x/../My Vault"));
    EXPECT_EQ(rig.notes.vaultPath(), rig.home.file(QStringLiteral("My Vault")));
    rig.vault = rig.home.file(QStringLiteral("missing"));
    EXPECT_EQ(rig.notes.list(5), (VaultNotesResult{false, {}, std::nullopt, false}));
    EXPECT_EQ(rig.notes.search("a", 5), (VaultNotesResult{false, {}, std::nullopt, false}));
    rig.readable = false;
    EXPECT_EQ(rig.notes.list(5), (VaultNotesResult{false, {}, std::nullopt, true}));
    EXPECT_EQ(rig.notes.search("a", 5), (VaultNotesResult{false, {}, std::nullopt, true}));
    EXPECT_TRUE(rig.notes.needsAccess());
}

TEST(NotesVaultLinks, LinksPointingOutsideAreNeverListedReadOrWritten) {
    Rig rig;
    TempDir outside;
    const QString secret = outside.write(QStringLiteral("secret.md"), "# Secret\ncontents");
    const QString outFolder = outside.file(QStringLiteral("folder"));
    QDir().mkpath(outFolder);
    outside.write(QStringLiteral("folder/planted.md"), "# Planted\n");
    const QString link = rig.vault + QStringLiteral("/link.md");
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(link).constData()), 0);
    // "Vetra" itself a link to a folder outside the vault.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(rig.vault + QStringLiteral("/Vetra")).constData()),
              0);
    QDir().mkpath(outside.file(QStringLiteral("Notes")));
    outside.write(QStringLiteral("Notes/through.md"), "# Through\n");

    EXPECT_TRUE(rig.notes.list(60).notes.isEmpty());
    EXPECT_TRUE(rig.notes.search("secret", 10).notes.isEmpty());
    EXPECT_TRUE(rig.notes.search("through", 10).notes.isEmpty());
    EXPECT_EQ(rig.notes.read(link), NoteRead::failed(Say::notReadable));
    EXPECT_EQ(rig.notes.read(rig.vault + QStringLiteral("/Vetra/Notes/through.md")), NoteRead::failed(Say::notReadable));
    EXPECT_EQ(rig.notes.save(link, "overwrite", {}), NoteSave::failed(Say::notWritable));
    EXPECT_EQ(Rig::bytes(secret), "# Secret\ncontents");
    // A new note never lands outside through the linked folder.
    const NoteWrite w = rig.notes.writeNote("Escape", "body", false);
    EXPECT_EQ(w.target, NoteWrite::Target::local);
    EXPECT_TRUE(w.reason->startsWith(Say::couldNotWrite)) << w.reason->toStdString();
    EXPECT_EQ(rig.entries(outside.file(QStringLiteral("Notes"))), QStringList{"through.md"});
}

TEST(NotesVaultSearch, WordsRanksSnippetsAndTheCache) {
    Rig rig;
    rig.put("Vetra/Notes/both-words.md", "# Milk and Eggs\nlist", 1'700'000'000);
    rig.put("newer.md", "# Shopping\nmilk and eggs today", 1'700'000'500);
    rig.put("prefix.md", "# Groceries\n", 1'700'000'600);
    rig.put("big.md", QByteArray("milk ") + QByteArray(300 * 1024, 'x'), 1'700'000'700);
    auto r = rig.notes.search("MILK eggs", 10);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(titles(r), (QStringList{"Milk and Eggs", "Shopping"}));
    EXPECT_EQ(r.notes[0].snippet, "list");
    EXPECT_EQ(r.notes[1].snippet, "shopping milk and eggs today");
    EXPECT_EQ(titles(rig.notes.search("groc", 10)), QStringList{"Groceries"});
    // Only spaces: the listing.
    EXPECT_EQ(rig.notes.search("   ", 10), rig.notes.list(10));
    // Nine words: the ninth does not count.
    EXPECT_EQ(titles(rig.notes.search("a b c d e f g h zzz", 10)).size(), 0);
    rig.put("alphabet.md", "# Alphabet\na b c d e f g h", 1'700'000'000);
    EXPECT_EQ(titles(rig.notes.search("a b c d e f g h zzz", 10)), QStringList{"Alphabet"});
    EXPECT_TRUE(rig.notes.search("milk", 0).notes.isEmpty());

    // A change on disk with a new time is read again; one that keeps the time is not seen.
    const QString newer = rig.vault + QStringLiteral("/newer.md");
    rig.put("newer.md", "# Shopping\nbread now", 1'700'000'500);
    EXPECT_EQ(titles(rig.notes.search("bread", 10)), QStringList{});
    rig.put("newer.md", "# Shopping\nbread now", 1'700'000'501);
    EXPECT_EQ(titles(rig.notes.search("bread", 10)), QStringList{"Shopping"});
    EXPECT_TRUE(rig.notes.cache().contains(newer));
}

TEST(NotesVaultRead, GateSizesAndInAppOnly) {
    Rig rig;
    const QString note = rig.put("Vetra/Notes/n.md", "---\ntitle: x\n---\nbody", 1'700'000'000);
    Rig::setTime(note, 1'700'000'000, 250'000'000);
    EXPECT_EQ(rig.notes.read(note), NoteRead::success("---\ntitle: x\n---\nbody", 1'700'000'000'250, NoteBase::of("---\ntitle: x\n---\nbody")));
    rig.inApp = true;
    EXPECT_TRUE(rig.notes.read(rig.vault + QStringLiteral("/Vetra/Notes/./n.md")).ok);
    rig.inApp = false;
    for (const char* bad : {"Vetra/Notes/sub/x.md", "Vetra/Notes/.h.md", "Vetra/Notes/n.txt"})
        EXPECT_EQ(rig.notes.read(rig.vault + u'/' + bad), NoteRead::failed(Say::notReadable)) << bad;
    EXPECT_EQ(rig.notes.read(rig.home.file("other/n.md")), NoteRead::failed(Say::notReadable));
    const QString exact = rig.put("exact.md", QByteArray(524'288, 'a'));
    EXPECT_TRUE(rig.notes.read(exact).ok);
    const QString over = rig.put("over.md", QByteArray(524'289, 'a'));
    EXPECT_EQ(rig.notes.read(over), NoteRead::failed(Say::tooBig));
    EXPECT_TRUE(rig.notes.read(rig.vault + QStringLiteral("/gone.md")).reason.startsWith(Say::couldNotRead));
    rig.readable = false;
    EXPECT_EQ(rig.notes.read(note), NoteRead::failed(Say::noGrant));
}

TEST(NotesVaultSave, ConflictsByContentAndTheSecondSave) {
    Rig rig;
    const QString note = rig.put("n.md", "old", 1'700'000'000);
    const NoteBase read = rig.notes.read(note).base;
    EXPECT_EQ(read, NoteBase::of("old"));
    // The next save must start from the bytes the first one wrote.
    const NoteSave first = rig.notes.save(note, "one", read);
    ASSERT_TRUE(first.ok) << first.reason.toStdString();
    EXPECT_EQ(first.base, NoteBase::of("one"));
    EXPECT_EQ(Rig::bytes(note), "one");
    EXPECT_TRUE(rig.notes.save(note, "two", first.base).ok);
    const NoteSave stale = rig.notes.save(note, "three", read);
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.reason, Say::changed);
    ASSERT_TRUE(stale.conflict);
    EXPECT_EQ(stale.conflict->text, "two");
    EXPECT_EQ(stale.conflict->base, NoteBase::of("two")) << "taking theirs starts from their bytes";
    EXPECT_EQ(Rig::bytes(note), "two");
    const double base = 1'700'000'000'000;
    rig.put("m.md", "theirs", 1'700'000'000);
    const NoteSave two = rig.notes.save(rig.vault + QStringLiteral("/m.md"), "mine", NoteBase::of("mine before"));
    EXPECT_EQ(two, NoteSave::failed(Say::changed, NoteSave::Conflict{"theirs", base, NoteBase::of("theirs")}));
    EXPECT_FALSE(rig.notes.save(rig.vault + QStringLiteral("/m.md"), "mine", {}).ok) << "no base is no licence";
    // A conflict on a file that is no UTF-8 text gives an empty text.
    rig.put("bin.md", QByteArray("\xff\xfe"), 1'700'000'000);
    EXPECT_EQ(rig.notes.save(rig.vault + QStringLiteral("/bin.md"), "x", {}).conflict,
              (NoteSave::Conflict{"", base, NoteBase::of("\xff\xfe")}));
}

// Another editor writes the note within the same millisecond as the read (its time does not
// move), with text of the same length: the save still sees the change and keeps it.
TEST(NotesVaultSave, AnEditWithinTheTimeGrainIsNeverLost) {
    Rig rig;
    const QString note = rig.put("n.md", "v000", 1'700'000'000);
    int lost = 0;
    for (int i = 1; i <= 200; ++i) {
        const NoteRead mine = rig.notes.read(note);
        const QByteArray theirs = QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
        QFile f(note);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(theirs);
        f.close();
        Rig::setTime(note, 1'700'000'000);
        const NoteSave r = rig.notes.save(note, QStringLiteral("mine %1").arg(i), mine.base);
        if (r.ok || Rig::bytes(note) != theirs) ++lost;
        EXPECT_EQ(r.reason, Say::changed);
        Rig::setTime(note, 1'700'000'000);
    }
    EXPECT_EQ(lost, 0) << "of 200 back-to-back edits";
    // Back-to-back saves of the app's own, each from the last one's bytes, all go in.
    NoteBase base = rig.notes.read(note).base;
    for (int i = 0; i < 50; ++i) {
        const NoteSave r = rig.notes.save(note, QStringLiteral("again %1").arg(i), base);
        ASSERT_TRUE(r.ok) << i << r.reason.toStdString();
        base = r.base;
    }
    EXPECT_EQ(Rig::bytes(note), "again 49");
}

TEST(NotesVaultSave, RefusalsWriteNothing) {
    Rig rig;
    const QString note = rig.put("n.md", "old", 1'700'000'000);
    const NoteBase base = rig.notes.read(note).base;
    rig.inApp = true;
    EXPECT_EQ(rig.notes.save(note, "x", base), NoteSave::failed(Say::inAppOnly));
    rig.inApp = false;
    rig.readable = false;
    EXPECT_EQ(rig.notes.save(note, "x", base), NoteSave::failed(Say::noGrant));
    rig.readable = true;
    EXPECT_EQ(rig.notes.save(rig.vault + QStringLiteral("/n.txt"), "x", base), NoteSave::failed(Say::notWritable));
    EXPECT_EQ(rig.notes.save(rig.vault + QStringLiteral("/gone.md"), "x", base), NoteSave::failed(Say::gone));
    QString exact(524'288, u'a');
    EXPECT_TRUE(rig.notes.save(note, exact, base).ok);
    const NoteBase now = rig.notes.read(note).base;
    EXPECT_EQ(rig.notes.save(note, exact + u'a', now), NoteSave::failed(Say::tooMuchText));
    QString astral = QString(524'287, u'a') + QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_EQ(rig.notes.save(note, astral, now), NoteSave::failed(Say::tooMuchText));
    EXPECT_EQ(rig.entries(rig.vault), (QStringList{"n.md"}));
}

TEST(NotesVaultSave, KeepsTheModeAndLeavesOnlyTheNote) {
    Rig rig;
    const QString note = rig.put("n.md", "old", 1'700'000'000);
    ::chmod(QFile::encodeName(note).constData(), 0640);
    ASSERT_TRUE(rig.notes.save(note, "new", NoteBase::of("old")).ok);
    EXPECT_EQ(Rig::modeOf(note), 0640u);
    EXPECT_EQ(rig.entries(rig.vault), QStringList{"n.md"});
}

// Another editor changes the note after the first check, right before the new text would
// replace it: nothing is overwritten and the user gets the conflict with their text.
TEST(NotesVaultSave, AChangeRightBeforeTheRenameIsNotOverwritten) {
    Rig rig;
    const QString note = rig.put("n.md", "original", 1'700'000'000);
    rig.notes.beforeReplace = [&](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("their edit");
        f.close();
        // Even with the time put back, the content gives the change away.
        Rig::setTime(path, 1'700'000'000);
    };
    const NoteSave r = rig.notes.save(note, "my edit", NoteBase::of("original"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, Say::changed);
    ASSERT_TRUE(r.conflict);
    EXPECT_EQ(r.conflict->text, "their edit");
    EXPECT_EQ(Rig::bytes(note), "their edit");
    EXPECT_EQ(rig.entries(rig.vault), QStringList{"n.md"});
}

// A link planted under the old predictable temporary name (the note's name, the process and
// the time) would have sent the new text outside: the temporary file is made exclusively
// under a random name, so the link is left alone.
TEST(NotesVaultSave, APlantedTemporaryLinkIsNotFollowed) {
    Rig rig;
    TempDir outside;
    const QString target = outside.write(QStringLiteral("victim"), "untouched");
    const QString note = rig.put("n.md", "old", 1'700'000'000);
    const QString planted =
        rig.vault + QStringLiteral("/.n.md.vetra-%1-%2.tmp").arg(::getpid()).arg(qint64(1'700'000'000'000));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(planted).constData()), 0);
    ASSERT_TRUE(rig.notes.save(note, "new", NoteBase::of("old")).ok);
    EXPECT_EQ(Rig::bytes(target), "untouched");
    EXPECT_EQ(Rig::bytes(note), "new");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
}

TEST(NotesVaultSave, SavesOfOneNoteFromManyThreadsNeverInterleave) {
    Rig rig;
    const QString note = rig.put("n.md", "0", 1'700'000'000);
    std::atomic<int> saved{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const NoteRead now = rig.notes.read(note);
                const NoteSave r = rig.notes.save(note, QStringLiteral("%1-%2").arg(t).arg(i), now.base);
                (r.ok ? saved : refused)++;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(saved + refused, 80);
    EXPECT_GT(saved, 0);
    EXPECT_EQ(rig.entries(rig.vault), QStringList{"n.md"});
}

TEST(NotesVaultWrite, NamesContentModeAndRefusals) {
    Rig rig;
    const NoteWrite first = rig.notes.writeNote("Big Plan!", "body", false);
    ASSERT_EQ(first.target, NoteWrite::Target::obsidian) << first.reason.value_or("").toStdString();
    EXPECT_EQ(first.path, rig.vault + QStringLiteral("/Vetra/Notes/big-plan.md"));
    EXPECT_EQ(Rig::bytes(*first.path), "# Big Plan!\n\nbody\n");
    EXPECT_EQ(Rig::modeOf(*first.path), 0600u);
    const NoteWrite second = rig.notes.writeNote("Big Plan!", "again", false);
    EXPECT_EQ(second.path, rig.vault + QStringLiteral("/Vetra/Notes/big-plan-2.md"));
    const NoteWrite voice = rig.notes.writeNote("", "said", true);
    EXPECT_EQ(Rig::bytes(*voice.path), "---\nvia: voice\n---\n# \n\nsaid\n");
    EXPECT_EQ(rig.entries(rig.vault + QStringLiteral("/Vetra/Notes")),
              (QStringList{"big-plan-2.md", "big-plan.md", "note.md"}));
    // The listing shows the voice note with its mark.
    bool voiced = false;
    for (const auto& n : rig.notes.list(10).notes)
        voiced = voiced || n.via == QString("voice");
    EXPECT_TRUE(voiced);

    rig.inApp = true;
    EXPECT_EQ(rig.notes.writeNote("x", "y", false), NoteWrite::kept(Say::inAppOnly));
    rig.inApp = false;
    rig.readable = false;
    EXPECT_EQ(rig.notes.writeNote("x", "y", false), NoteWrite::kept(Say::noGrant));
    rig.readable = true;
    rig.vault = rig.home.file(QStringLiteral("nowhere"));
    EXPECT_EQ(rig.notes.writeNote("x", "y", false), NoteWrite::kept(Say::noVault));
    EXPECT_FALSE(QFileInfo::exists(rig.vault));
}

TEST(NotesVaultWrite, ANameTakenMeanwhileIsNeverReplaced) {
    Rig rig;
    // Every candidate name taken: the last is tried and refused, and nothing is replaced.
    QDir().mkpath(rig.vault + QStringLiteral("/Vetra/Notes"));
    rig.put("Vetra/Notes/x.md", "kept");
    for (int n = 2; n <= 999; ++n)
        rig.put(QStringLiteral("Vetra/Notes/x-%1.md").arg(n), "kept");
    const NoteWrite w = rig.notes.writeNote("x", "new", false);
    EXPECT_EQ(w.target, NoteWrite::Target::local);
    EXPECT_TRUE(w.reason->startsWith(Say::couldNotWrite));
    EXPECT_EQ(Rig::bytes(rig.vault + QStringLiteral("/Vetra/Notes/x-999.md")), "kept");
    EXPECT_EQ(rig.entries(rig.vault + QStringLiteral("/Vetra/Notes")).size(), 999);
}
