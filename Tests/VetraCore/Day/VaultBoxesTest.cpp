#include "VetraCore/Day/VaultBoxes.h"

#include "DayFixtures.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace vetra;
using namespace vetra::test;

namespace {

std::optional<Checkbox> firstBoxOf(const char* line) {
    const auto boxes = VaultBoxes::parse(QString::fromUtf8(line));
    if (boxes.isEmpty()) return std::nullopt;
    return boxes.first();
}

void setNoteMtime(const QString& path, double ms) {
    struct utimbuf times {};
    times.actime = static_cast<time_t>(ms / 1000);
    times.modtime = static_cast<time_t>(ms / 1000);
    ::utime(path.toUtf8().constData(), &times);
}

} // namespace

TEST(VaultBoxes, CheckboxLines) {
    struct Case {
        const char* line;
        bool isBox;
        bool checked;
        const char* text;
        std::optional<QString> due;
    };
    const Case cases[] = {
        {"- [ ] Call the bank", true, false, "Call the bank", {}},
        {"* [ ] a", true, false, "a", {}},
        {"+ [ ] a", true, false, "a", {}},
        {"1. [ ] a", true, false, "a", {}},
        {"12) [ ] a", true, false, "a", {}},
        {"- [X] a", true, true, "a", {}},
        {"-[ ] a", false, false, "", {}},
        {"- [] a", false, false, "", {}},
        {"- [y] a", false, false, "", {}},
        {"  - [ ] Pay rent \U0001F4C5 2024-09-05 \u23F3 2024-09-01", true, false, "Pay rent", QStringLiteral("2024-09-05")},
        {"- [ ] Ship [[Projects/Alpha|Alpha]] **today** `make` see [docs](notes/readme.md)", true, false,
         "Ship Alpha today make see docs", {}},
        {"- [ ] Renew due:: 2024-10-01 @due(2024-10-02)", true, false, "Renew", QStringLiteral("2024-10-01")},
        {"- [ ]    ", false, false, "", {}},
        {"- [ ] \U0001F4C5 2024-09-05", false, false, "", {}},
        {"- [ ] Windows line\r", true, false, "Windows line", {}},
    };
    for (const Case& c : cases) {
        const auto b = firstBoxOf(c.line);
        ASSERT_EQ(b.has_value(), c.isBox) << c.line;
        if (!b) continue;
        EXPECT_EQ(b->checked, c.checked) << c.line;
        EXPECT_EQ(b->text, QString::fromUtf8(c.text)) << c.line;
        EXPECT_EQ(b->due, c.due) << c.line;
    }
}

TEST(VaultBoxes, FencesHideBoxes) {
    const auto boxes = VaultBoxes::parse(QStringLiteral("- [ ] one\n```\n- [ ] hidden\n  ~~~\n- [ ] two\n   ```js\n- [ ] never"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].line, 0);
    EXPECT_EQ(boxes[1].text, QStringLiteral("two"));
    EXPECT_EQ(boxes[1].line, 4);
}

TEST(VaultBoxes, ItemsOfANote) {
    const LocalCal cal = berlin();
    const double now = at("2024-09-05T12:00:00+02:00");
    const auto boxes = VaultBoxes::parse(QStringLiteral("- [ ] Yesterday's \U0001F4C5 2024-09-04\n- [ ] Today's \U0001F4C5 2024-09-05\n"
                                                        "- [ ] Undated\n- [x] Done"));
    const VaultBoxes::Source daily{QStringLiteral("Daily/2024-09-05.md"), QStringLiteral("My Vault"),
                                   VaultBoxes::editedNote(now - 3600000, now), true};
    const auto items = VaultBoxes::mapItems(boxes, daily, now, cal);
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].urgent);
    EXPECT_EQ(items[0].priority, DayPriority::p0);
    EXPECT_EQ(items[0].note, QStringLiteral("Due 2024-09-04"));
    EXPECT_EQ(items[0].due, QStringLiteral("2024-09-04T09:00:00"));
    EXPECT_FALSE(items[1].urgent) << "not overdue before 23:59:59 local";
    EXPECT_EQ(items[2].priority, DayPriority::p1);
    EXPECT_EQ(items[2].note, QStringLiteral("Edited today"));
    EXPECT_EQ(items[2].sourceLabel, QStringLiteral("Obsidian, 2024-09-05"));
    EXPECT_EQ(items[2].writeBack, DayWriteBack::checkbox);
    EXPECT_EQ(items[2].link, QStringLiteral("obsidian://open?vault=My%20Vault&file=Daily%2F2024-09-05"));
    EXPECT_EQ(items[2].id, VaultBoxes::checkboxId(daily.rel, QStringLiteral("Undated")));
    EXPECT_TRUE(items[2].id.startsWith(QStringLiteral("obsidian:")));
    EXPECT_EQ(items[2].id.size(), 9 + 12);
    EXPECT_TRUE(VaultBoxes::mapItems(boxes, daily, at("2024-09-06T00:00:01+02:00"), cal)[1].urgent)
        << "overdue once its day has ended";
}

TEST(VaultBoxes, SmallWords) {
    EXPECT_EQ(VaultBoxes::detail(0, 0), QStringLiteral("Nothing edited in the last three days."));
    EXPECT_EQ(VaultBoxes::detail(1, 1), QStringLiteral("1 open box across 1 note"));
    EXPECT_EQ(VaultBoxes::detail(3, 2), QStringLiteral("3 open boxes across 2 notes"));
    EXPECT_EQ(VaultBoxes::detail(0, 1), QStringLiteral("No open boxes in 1 recent note."));
    EXPECT_EQ(VaultBoxes::detail(0, 4), QStringLiteral("No open boxes in 4 recent notes."));
    const double now = 10 * 86400000.0;
    EXPECT_EQ(VaultBoxes::editedNote(now - 3600000, now), QStringLiteral("Edited today"));
    EXPECT_EQ(VaultBoxes::editedNote(now + 3600000, now), QStringLiteral("Edited today"));
    EXPECT_EQ(VaultBoxes::editedNote(now - 25 * 3600000.0, now), QStringLiteral("Edited yesterday"));
    EXPECT_EQ(VaultBoxes::editedNote(now - 49 * 3600000.0, now), QStringLiteral("Edited 2 days ago"));
    EXPECT_EQ(VaultBoxes::obsidianLink(QStringLiteral("My Vault"), QStringLiteral("Daily/2024-09-05.MD")),
              QStringLiteral("obsidian://open?vault=My%20Vault&file=Daily%2F2024-09-05"));
    EXPECT_EQ(VaultBoxes::estimate(QStringLiteral("one two three")), 15);
    EXPECT_EQ(VaultBoxes::estimate(QStringLiteral("one two three four")), 25);
    EXPECT_EQ(VaultBoxes::estimate(QStringLiteral("1 2 3 4 5 6 7 8 9")), 45);
}

TEST(VaultBoxes, TickingOneBox) {
    EXPECT_EQ(VaultBoxes::tick(QStringLiteral("a\n- [x] Call\n- [ ] Call\n"), QStringLiteral("Call")),
              QStringLiteral("a\n- [x] Call\n- [x] Call\n"));
    EXPECT_FALSE(VaultBoxes::tick(QStringLiteral("a\n- [x] Call\n- [ ] Call\n"), QStringLiteral("Write")));
    EXPECT_EQ(VaultBoxes::tick(QStringLiteral("- [ ] Pay rent \u23F3 2024-09-01\r\n"), QStringLiteral("Pay rent")),
              QStringLiteral("- [x] Pay rent \u23F3 2024-09-01\r\n"));
    EXPECT_FALSE(VaultBoxes::tick(QStringLiteral("```\n- [ ] Call\n```"), QStringLiteral("Call")));
}

TEST(VaultBoxes, ListingTheVault) {
    TempDir outside;
    outside.write(QStringLiteral("secret.md"), "- [ ] outside\n");
    outside.write(QStringLiteral("dir/deep.md"), "- [ ] outside too\n");
    TempDir vault;
    vault.write(QStringLiteral("b.md"), "x");
    vault.write(QStringLiteral("a/n.md"), "x");
    vault.write(QStringLiteral("Z.md"), "x");
    vault.write(QStringLiteral(".git/h.md"), "x");
    vault.write(QStringLiteral("x/node_modules/m.md"), "x");
    vault.write(QStringLiteral(".trash/t.md"), "x");
    vault.write(QStringLiteral(".notes/hidden.md"), "x");
    vault.write(QStringLiteral("readme.txt"), "x");
    vault.write(QStringLiteral("big.md"), QByteArray(VaultBoxes::maxBytes + 1, 'x'));
    ASSERT_EQ(::symlink(outside.file("secret.md").toUtf8().constData(), vault.file("link.md").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(outside.file("dir").toUtf8().constData(), vault.file("linkdir").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(vault.file("a/n.md").toUtf8().constData(), vault.file("inside.md").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(vault.path().toUtf8().constData(), vault.file("a/loop").toUtf8().constData()), 0);

    const auto listing = VaultBoxes::listMarkdown(vault.path());
    EXPECT_FALSE(listing.error.has_value());
    QStringList rels;
    for (const auto& f : listing.files) {
        rels << f.rel;
        EXPECT_TRUE(f.path.startsWith(QDir(vault.path()).canonicalPath() + QLatin1Char('/'))) << f.path.toStdString();
    }
    EXPECT_EQ(rels, (QStringList{".notes/hidden.md", "Z.md", "a/n.md", "b.md", "a/n.md"}))
        << "links that leave the vault are not followed; one inside it is";
    EXPECT_EQ(VaultBoxes::listMarkdown(vault.file("missing")).error->startsWith(QStringLiteral("Could not read the vault: ")), true);
}

TEST(VaultBoxes, WhichNotesAreRead) {
    const LocalCal cal = berlin();
    const double now = at("2024-09-05T12:00:00+02:00");
    const double day = 86400000.0;
    const QList<VaultFile> files{{"/v/old.md", "old.md", now - 5 * day, 1},
                                 {"/v/Daily/2024-09-05.md", "Daily/2024-09-05.md", now - 8 * day, 1},
                                 {"/v/a.md", "a.md", now - day, 1},
                                 {"/v/b.md", "b.md", now - 2 * day, 1},
                                 {"/v/c.md", "c.md", now - day, 1},
                                 {"/v/Other/2024-09-05.md", "Other/2024-09-05.md", now - 9 * day, 1}};
    QStringList rels;
    for (const auto& f : VaultBoxes::filesWorthReading(files, now, 3, cal)) rels << f.rel;
    EXPECT_EQ(rels, (QStringList{"Daily/2024-09-05.md", "Other/2024-09-05.md", "a.md", "c.md", "b.md"}));
}

TEST(VaultBoxes, TickingANoteOnDisk) {
    TempDir vault, outside;
    const QString note = vault.write(QStringLiteral("Today.md"), "# Today\n- [ ] Call\n- [ ] Write\n");
    ::chmod(note.toUtf8().constData(), 0640);
    const double old = 1'700'000'000'000;
    setNoteMtime(note, old);
    const auto listing = VaultBoxes::listMarkdown(vault.path());
    ASSERT_EQ(listing.files.size(), 1);
    const VaultFile f = listing.files.first();
    EXPECT_EQ(f.mtimeMs, old);

    // Ticked: the note keeps its mode and every other byte.
    EXPECT_EQ(VaultBoxes::tickNote({f.path, QStringLiteral("Call"), f.mtimeMs, f.size}, vault.path()), std::nullopt);
    EXPECT_EQ(vault.read(QStringLiteral("Today.md")), QByteArray("# Today\n- [x] Call\n- [ ] Write\n"));
    struct stat st {};
    ::stat(note.toUtf8().constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Another editor saved the note after the scan read it: nothing is written.
    const auto again = VaultBoxes::listMarkdown(vault.path()).files.first();
    QFile edit(note);
    ASSERT_TRUE(edit.open(QIODevice::Append));
    edit.write("- [ ] Added elsewhere\n");
    edit.close();
    setNoteMtime(note, old + 60000);
    EXPECT_EQ(VaultBoxes::tickNote({again.path, QStringLiteral("Write"), again.mtimeMs, again.size}, vault.path()),
              VaultBoxes::changedSentence());
    EXPECT_EQ(vault.read(QStringLiteral("Today.md")), QByteArray("# Today\n- [x] Call\n- [ ] Write\n- [ ] Added elsewhere\n"));

    // A target that points outside the vault (a link swapped in after the scan) is refused.
    const QString elsewhere = outside.write(QStringLiteral("x.md"), "- [ ] Write\n");
    ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(), vault.file("swapped.md").toUtf8().constData()), 0);
    struct stat ost {};
    ::stat(elsewhere.toUtf8().constData(), &ost);
    EXPECT_EQ(VaultBoxes::tickNote({vault.file("swapped.md"), QStringLiteral("Write"),
                                    static_cast<double>(ost.st_mtim.tv_sec) * 1000.0 + ost.st_mtim.tv_nsec / 1000000,
                                    ost.st_size},
                                   vault.path()),
              VaultBoxes::outsideVaultSentence());
    EXPECT_EQ(outside.read(QStringLiteral("x.md")), QByteArray("- [ ] Write\n"));

    const auto current = VaultBoxes::listMarkdown(vault.path()).files;
    const auto today = std::find_if(current.cbegin(), current.cend(), [](const VaultFile& v) { return v.rel == u"Today.md"; });
    EXPECT_EQ(VaultBoxes::tickNote({today->path, QStringLiteral("Gone"), today->mtimeMs, today->size}, vault.path()),
              QStringLiteral("That line is not in the note any more."));
}
