#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Support/Clock.h"

#include <gtest/gtest.h>

using namespace vetra;
namespace M = NotesModel;

namespace {

Draft draft(std::optional<QString> id, QString title, QString body = {}, QString by = M::keptHere,
            std::optional<QString> updatedAt = std::nullopt) {
    Draft d;
    d.id = std::move(id);
    d.title = std::move(title);
    d.body = std::move(body);
    d.by = std::move(by);
    d.updatedAt = std::move(updatedAt);
    return d;
}

VaultNote vaultNote(QString path, double mtime, QString title = QStringLiteral("V"), QString snippet = {},
                    QString firstLine = {}, QString folder = {}) {
    VaultNote n;
    n.path = std::move(path);
    n.mtime = mtime;
    n.title = std::move(title);
    n.snippet = std::move(snippet);
    n.firstLine = std::move(firstLine);
    n.folder = std::move(folder);
    return n;
}

const LocalCal utc("UTC");

} // namespace

TEST(NotesDraftJSON, ReadsLooselyAndKeepsUnknownKeys) {
    const auto raw = JSONValue::object({{"title", 42}, {"saved", "yes"}, {"colour", "blue"}});
    const Draft d = Draft::fromJSON(raw);
    EXPECT_EQ(d.title, "42");
    EXPECT_EQ(d.body, "");
    EXPECT_FALSE(d.saved);
    EXPECT_FALSE(d.id);
    EXPECT_EQ(d.extra, (JSONObject{{"colour", "blue"}}));
    EXPECT_EQ(d.json(), JSONValue::object({{"title", "42"}, {"body", ""}, {"by", ""}, {"when", ""},
                                           {"saved", false}, {"colour", "blue"}}));
    // Known keys win over the same key in extra; a value that is not an object reads empty.
    Draft e = draft(QStringLiteral("a"), "T");
    e.extra.insert("title", "shadow");
    e.via = QStringLiteral("voice");
    EXPECT_EQ((*e.json()["title"]).string(), QString("T"));
    EXPECT_EQ(Draft::fromJSON(e.json()).via, QString("voice"));
    EXPECT_EQ(Draft::fromJSON(JSONValue(3)).title, "");
    const struct {
        JSONValue title;
        const char* text;
    } loose[] = {{true, "true"}, {1.5, "1.5"}, {1e15, "1e+15"}, {JSONValue(), ""}, {JSONValue::array({1}), ""}};
    for (const auto& l : loose)
        EXPECT_EQ(Draft::fromJSON(JSONValue::object({{"title", l.title}})).title, l.text);
}

TEST(NotesRows, KeysPlacesSnippetsAndOrder) {
    const double now = 1'700'000'000'000;
    QList<Draft> drafts{draft(std::nullopt, "", "- [x] **done**"), draft(QStringLiteral("abc"), "B", "", "Web"),
                        draft(std::nullopt, "C", "", "Saving to the vault")};
    drafts[0].updatedAt = QStringLiteral("not a time");
    drafts[1].updatedAt = QStringLiteral("2023-11-14T22:13:10.000Z");
    QList<VaultNote> vault{vaultNote("/v/a.md", now - 60'000, "A", "", "first line"),
                           vaultNote("/v/Vetra/Notes/p.md", now - 400 * 86'400'000.0, "Pinned", "s", "", "Vetra/Notes")};
    const auto rows = M::rows(vault, drafts, {"v:/v/Vetra/Notes/p.md"}, "Vault", now);
    ASSERT_EQ(rows.size(), 5);
    // The pinned vault note from last year first; then newest first, drafts before notes.
    EXPECT_EQ(rows[0].key, "v:/v/Vetra/Notes/p.md");
    EXPECT_TRUE(rows[0].pinned);
    EXPECT_EQ(rows[0].place, "Vetra/Notes");
    EXPECT_EQ(rows[1].key, "d:#0");
    EXPECT_EQ(rows[1].title, "Untitled");
    EXPECT_EQ(rows[1].snippet, "done");
    EXPECT_EQ(rows[1].at, now);
    EXPECT_EQ(rows[2].key, "d:#2");
    EXPECT_EQ(rows[2].place, "Not in the vault yet");
    EXPECT_EQ(rows[3].key, "d:abc");
    EXPECT_EQ(rows[3].place, "From the web");
    EXPECT_EQ(rows[3].at, 1'699'999'990'000);
    EXPECT_EQ(rows[4].key, "v:/v/a.md");
    EXPECT_EQ(rows[4].snippet, "first line");
    EXPECT_EQ(rows[4].place, "Vault");
}

TEST(NotesRows, PlaceWordsAndMovableDrafts) {
    const struct {
        const char* by;
        const char* place;
    } places[] = {{"Web", "From the web"},
                  {"In Pindle", "In Pindle"},
                  {"Notes are set to stay inside Pindle.", "In Pindle"},
                  {"No Obsidian vault connected", "In Pindle"},
                  {"Not saved locally: NO VAULT CONNECTED.", "In Pindle"},
                  {"Saving to the vault", "Not in the vault yet"},
                  {"Not saved: unknown error.", "Not in the vault yet"}};
    for (const auto& p : places)
        EXPECT_EQ(M::draftPlace(draft("x", "t", "", p.by)), p.place) << p.by;
    const QList<Draft> all{draft(QStringLiteral("welcome-1"), "W"), draft(QStringLiteral("w"), "Web", "", "Web"),
                           draft(std::nullopt, "no id"), draft(QStringLiteral("k"), "kept")};
    const auto moving = M::movable(all);
    ASSERT_EQ(moving.size(), 2);
    EXPECT_EQ(moving[0].title, "no id");
    EXPECT_EQ(moving[1].title, "kept");
}

TEST(NotesRows, PlainTextAndSearchFilter) {
    EXPECT_EQ(M::plainText("# Title\n- [x] done [[Page|Alias]] and [site](u) **bold**\n\n> quote"),
              "Title done Alias and site bold quote");
    NoteRow row;
    row.title = "Eggs";
    row.snippet = "buy milk today";
    EXPECT_TRUE(M::matches(row, "  Milk   EGGS "));
    EXPECT_FALSE(M::matches(row, "milk bread"));
    EXPECT_TRUE(M::matches(row, "   "));
    EXPECT_TRUE(M::matches(row, "s b"));
}

TEST(NotesRows, RelativeTimeLabels) {
    const LocalCal berlin("Europe/Berlin");
    const double now = berlin.make(2025, 2, 10, 0, 45, 0); // Mon 10 Mar 2025, 00:45
    const double min = 60'000;
    const struct {
        double at;
        const char* label;
        const char* words;
    } cases[] = {
        {now + 30'000, "now", "just now"},
        {now - 59 * min - 59'000, "59m", "59 min ago"},
        {berlin.make(2025, 2, 9, 23, 30, 0), "Yesterday", "Yesterday"},
        {berlin.make(2025, 2, 4, 12, 0, 0), "Tue", "Tue"},
        {berlin.make(2025, 2, 3, 12, 0, 0), "Mar 3", "Mar 3"},
        {berlin.make(2024, 2, 3, 12, 0, 0), "Mar 3, 2024", "Mar 3, 2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::relativeWhen(c.at, now, berlin), c.label) << c.label;
        EXPECT_EQ(M::whenWords(c.at, now, berlin), c.words) << c.label;
    }
    const double noon = utc.make(2025, 2, 10, 12, 0, 0);
    EXPECT_EQ(M::relativeWhen(noon - 60 * min, noon, utc), "1h");
    EXPECT_EQ(M::whenWords(noon - 60 * min, noon, utc), "1 h ago");
    EXPECT_EQ(M::relativeWhen(noon - 11 * 60 * min, noon, utc), "11h");
}

TEST(NotesTexts, CaptureSplits) {
    const struct {
        const char* text;
        const char* title;
        const char* body;
    } cases[] = {
        {"Buy milk. Eggs too.", "Buy milk", "Eggs too."}, {"Title: the rest", "Title", "the rest"},
        {"Dr. Smith called", "Dr", "Smith called"},       {"Hello world.", "Hello world.", ""},
        {"Idea:", "Idea:", ""},                           {"  Line one\nLine two\nthree  ", "Line one", "Line two\nthree"},
    };
    for (const auto& c : cases) {
        const auto s = M::splitCapture(QString::fromUtf8(c.text));
        EXPECT_EQ(s.title, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(s.body, QString::fromUtf8(c.body)) << c.text;
    }
    const QString hundred(100, u'a');
    EXPECT_EQ(M::splitCapture(hundred), (M::TitleBody{QString(80, u'a'), ""}));
}

TEST(NotesTexts, HeadingsTitlesAndEditorTexts) {
    EXPECT_EQ(M::headingText("## Plan ##"), QString("Plan"));
    EXPECT_FALSE(M::headingText("#Plan"));
    EXPECT_FALSE(M::headingText("####### Plan"));
    EXPECT_FALSE(M::headingText("# Plan\nmore"));

    EXPECT_EQ(M::withoutTitle("\n# Plan\n\n\nStep one", "Plan"), (M::Trimmed{"Step one", 4}));
    EXPECT_EQ(M::withoutTitle("\n# Plan\n\n\nStep one", "Other"), (M::Trimmed{"\n# Plan\n\n\nStep one", 0}));
    EXPECT_EQ(M::withoutTitle("# Plan\n", "Plan"), (M::Trimmed{"", 2}));
    EXPECT_EQ(M::withoutTitle("  \t", "Plan"), (M::Trimmed{"  \t", 0}));

    EXPECT_EQ(M::draftText(draft("a", "Plan", "a\n\n")), "# Plan\n\na\n");
    EXPECT_EQ(M::draftText(draft("a", "Plan", "")), "# Plan\n");

    EXPECT_EQ(M::fromDraftText("# #\n\nbody", "Old"), (M::TitleBody{"Old", "body"}));
    EXPECT_EQ(M::fromDraftText("# \n\nbody", "Old"), (M::TitleBody{"Old", "# \n\nbody"}));
    EXPECT_EQ(M::fromDraftText("just text", "Old"), (M::TitleBody{"Old", "just text"}));
    EXPECT_EQ(M::fromDraftText("\r\n# New\r\nline\r\n\r\n", "Old"), (M::TitleBody{"New", "line"}));
}

TEST(NotesTexts, FrontmatterCutsForSaving) {
    EXPECT_EQ(M::splitFrontmatter("---\ntitle: x\n---\nBody"), (M::FrontSplit{"---\ntitle: x\n---\n", "Body"}));
    EXPECT_EQ(M::splitFrontmatter("---\nno close"), (M::FrontSplit{"", "---\nno close"}));
    EXPECT_EQ(M::splitFrontmatter("---\na: b\n---"), (M::FrontSplit{"---\na: b\n---", ""}));
    EXPECT_EQ(M::splitFrontmatter("---\na: b\n--- more\nx"), (M::FrontSplit{"---\na: b\n--- more\n", "x"}));
    EXPECT_EQ(M::splitFrontmatter("body"), (M::FrontSplit{"", "body"}));
}

TEST(NotesStoredDrafts, WelcomeAndRestore) {
    const Draft w = M::welcome("2025-03-01T09:15:00.000Z");
    EXPECT_EQ(w.id, QString("welcome-1"));
    EXPECT_TRUE(w.saved);
    EXPECT_EQ(w.by, "In Pindle");
    EXPECT_TRUE(w.body.startsWith("Notes stay here in Pindle, on this computer,"));
    EXPECT_TRUE(w.body.endsWith("- [ ] Connect Obsidian in Setup"));
    EXPECT_EQ(w.body.count('\n'), 4);
    // Talking is a key pressed to start and again to end, whatever key the person chose.
    EXPECT_TRUE(w.body.contains(QStringLiteral("- [ ] Press the talk key and ask Pindle for"))) << w.body.toStdString();
    EXPECT_FALSE(w.body.contains(QStringLiteral("Hold Space")));

    const QString mockDigest = M::noteDigest("Sample", "sample body");
    int ids = 0;
    const auto restored = M::restore(
        JSONArray{3, JSONValue::object({{"title", 5}}), JSONValue::object({{"title", "Sample"}, {"body", "sample body"}}),
                  JSONValue::object({{"title", "A"}}),
                  JSONValue::object({{"title", "B"}, {"id", "keep"}})},
        "NOW", [&] { return QStringLiteral("id-%1").arg(++ids); }, {mockDigest});
    EXPECT_EQ(restored.purged, 3);
    ASSERT_EQ(restored.drafts.size(), 2);
    EXPECT_EQ(restored.drafts[0].id, QString("id-1"));
    EXPECT_EQ(restored.drafts[0].updatedAt, QString("NOW"));
    // A draft with an id but no time keeps none.
    EXPECT_EQ(restored.drafts[1].id, QString("keep"));
    EXPECT_FALSE(restored.drafts[1].updatedAt);
    // Without digests nothing counts as a sample note.
    EXPECT_FALSE(M::isLegacyMockNote("Sample", "sample body"));
    const QString id = M::newId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
}

// The sync pass gave a stored draft a new id and kept the old one beside it: the draft held
// under the old id becomes that draft, whichever side is newer, and is never added again.
TEST(NotesStoredDrafts, ARenamedDraftIsFollowedNotCopied) {
    const auto renamed = [](const char* title, const char* at) {
        Draft d = draft("uuid-1", title, "", M::keptHere, QString::fromLatin1(at));
        d.extra = {{M::formerIdKey, "welcome-1"}};
        return d;
    };
    struct Case {
        const char* what;
        Draft mine;
        Draft stored;
        QString title;
        bool write;
    } cases[] = {
        {"same", draft("welcome-1", "w", "", M::keptHere, QStringLiteral("1")), renamed("w", "1"), "w", false},
        {"mine newer", draft("welcome-1", "edited", "", M::keptHere, QStringLiteral("2")), renamed("w", "1"), "edited", true},
        {"stored newer", draft("welcome-1", "w", "", M::keptHere, QStringLiteral("1")), renamed("theirs", "2"), "theirs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = M::mergeDrafts({c.mine, draft("B", "b")}, {c.stored, draft("B", "b")}, {});
        ASSERT_EQ(m.drafts.size(), 2);
        EXPECT_EQ(m.drafts[0].id, QString("uuid-1"));
        EXPECT_EQ(m.drafts[0].title, c.title);
        EXPECT_EQ(M::formerId(m.drafts[0]), QString("welcome-1"));
        EXPECT_EQ(m.write, c.write);
        EXPECT_TRUE(m.changed);
        EXPECT_EQ(m.renamed, (QHash<QString, QString>{{"welcome-1", "uuid-1"}}));
    }
    // Deleted under its old id: gone under the new one too.
    const auto gone = M::mergeDrafts({draft("B", "b")}, {renamed("w", "1"), draft("B", "b")}, {"welcome-1"});
    EXPECT_EQ(gone.drafts.size(), 1);
    EXPECT_TRUE(gone.write);
    // The renamed welcome note is still not one of the user's to move into the vault.
    EXPECT_TRUE(M::movable({renamed("w", "1")}).isEmpty());
}

TEST(NotesStoredDrafts, MergeRules) {
    const auto at = [](const char* t) { return std::optional<QString>(QString::fromLatin1(t)); };
    // Mine newer and C only in memory: write; B only stored: changed.
    auto m = M::mergeDrafts({draft("A", "mine", "", M::keptHere, at("10:05")), draft("C", "c")},
                            {draft("A", "stored", "", M::keptHere, at("10:00")), draft("B", "b")}, {});
    ASSERT_EQ(m.drafts.size(), 3);
    EXPECT_EQ(m.drafts[0].title, "mine");
    EXPECT_EQ(m.drafts[1].title, "b");
    EXPECT_EQ(m.drafts[2].title, "c");
    EXPECT_TRUE(m.write);
    EXPECT_TRUE(m.changed);

    // The stored copy is newer: its texts, mine's via when it has none, extras merged.
    Draft mine = draft("A", "old", "", M::keptHere, at("1"));
    mine.via = QStringLiteral("voice");
    mine.extra = {{"x", 0}, {"y", 2}};
    Draft stored = draft("A", "new", "", M::keptHere, at("2"));
    stored.extra = {{"x", 1}};
    m = M::mergeDrafts({mine}, {stored}, {});
    ASSERT_EQ(m.drafts.size(), 1);
    EXPECT_EQ(m.drafts[0].title, "new");
    EXPECT_EQ(m.drafts[0].via, QString("voice"));
    EXPECT_EQ(m.drafts[0].extra, (JSONObject{{"x", 1}, {"y", 2}}));
    EXPECT_TRUE(m.changed);
    EXPECT_FALSE(m.write);

    // A deleted id disappears and asks for a write; equal lists change nothing.
    m = M::mergeDrafts({draft("A", "a")}, {draft("A", "a"), draft("D", "gone")}, {"D"});
    EXPECT_EQ(m.drafts.size(), 1);
    EXPECT_TRUE(m.write);
    EXPECT_FALSE(m.changed);
    m = M::mergeDrafts({draft("A", "a")}, {draft("A", "a"), draft(std::nullopt, "no id")}, {});
    EXPECT_FALSE(m.write);
    EXPECT_FALSE(m.changed);
}
