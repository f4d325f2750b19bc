#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Notes/VaultSearchCache.h"

#include <gtest/gtest.h>

using namespace vetra;
namespace R = VaultRules;

namespace {
const QString vault = QStringLiteral("/home/u/My Vault");
}

TEST(VaultFrontmatter, SplitsKeysValuesAndBody) {
    const struct {
        const char* text;
        QMap<QString, QString> meta;
        const char* body;
    } cases[] = {
        // No closing fence: no frontmatter at all.
        {"---\ntitle: x\nbody", {}, "---\ntitle: x\nbody"},
        {"plain text", {}, "plain text"},
        // Single quotes go; text after the closing fence on its line is dropped.
        {"---\ntitle: 'Quoted'\n--- trailing\nBody", {{"title", "Quoted"}}, "Body"},
        // Only a trailing quote goes when the value does not begin with one; one quote is empty.
        {"---\na: value\"\nb: \"\n---\n", {{"a", "value"}, {"b", ""}}, ""},
        // Capitals in keys are lowered; a key with a space is ignored; later keys win.
        {"---\nTitle: First\nmy key: no\ntitle: Second\n---\nx", {{"title", "Second"}}, "x"},
        // A closing fence at the very end with no line feed after it: empty body.
        {"---\nvia: voice\n---", {{"via", "voice"}}, ""},
        // Spaces and tabs around lines and values.
        {"---\n\t source :  voice \n via:\tvoice\t\n---\nb", {{"via", "voice"}}, "b"},
    };
    for (const auto& c : cases) {
        const auto f = R::splitFrontmatter(QString::fromUtf8(c.text));
        EXPECT_EQ(f.meta, c.meta) << c.text;
        EXPECT_EQ(f.body, QString::fromUtf8(c.body)) << c.text;
    }
}

TEST(VaultDescribe, TitlesFirstLinesAndSnippets) {
    const struct {
        const char* file;
        const char* raw;
        const char* title;
        const char* firstLine;
        const char* snippet;
    } cases[] = {
        {"no-front.md", "---\nno close\nmore", "no front", "---", "--- no close more"},
        {"a.md", "---\ntitle: 'From Front'\n---\nLine one\nLine two", "From Front", "Line one", "Line one Line two"},
        // A hash with trailing spaces and seven hashes are no headings.
        {"b.md", "#   \nnext", "b", "#", "# next"},
        {"c.md", "####### Seven\nnext", "c", "####### Seven", "Seven next"},
        // A second-level heading wins over frontmatter and name.
        {"d.md", "---\ntitle: Meta\n---\n\n## Two Words\nFollowing line\n", "Two Words", "Following line",
         "Following line"},
        // Underscores and double hyphens in the name become single spaces.
        {"big_plan--for__today.md", "", "big plan for today", "", ""},
        {"---.md", "", "Untitled", "", ""},
        // Lines inside fences stay, fence lines go.
        {"e.md", "```js\nlet a = 1\n```\nafter", "e", "let a = 1", "let a = 1 after"},
        // Task marks, list marks, asterisks and wiki links with aliases reduce to words.
        {"f.md", "- [x] **done** with [[Page|Alias]]\n3) see [site](http://x)", "f", "- [x] **done** with [[Page|Alias]]",
         "done with Alias see site"},
    };
    for (const auto& c : cases) {
        const auto n = R::describe(vault, vault + "/" + c.file, 42, QString::fromUtf8(c.raw));
        EXPECT_EQ(n.title, QString::fromUtf8(c.title)) << c.file;
        EXPECT_EQ(n.firstLine, QString::fromUtf8(c.firstLine)) << c.file;
        EXPECT_EQ(n.snippet, QString::fromUtf8(c.snippet)) << c.file;
        EXPECT_EQ(n.mtime, 42);
        EXPECT_EQ(n.folder, "");
    }
}

TEST(VaultDescribe, SnippetStopsAtExactly220Characters) {
    QString raw;
    for (int i = 0; i < 100; ++i)
        raw += QStringLiteral("word%1 é\n").arg(i);
    const auto n = R::describe(vault, vault + "/x.md", 0, raw);
    EXPECT_EQ(n.snippet.size(), 220);
    EXPECT_TRUE(n.snippet.startsWith("word0 é word1"));
    // Grapheme clusters count as one: a decomposed accent stays whole.
    QString accents;
    for (int i = 0; i < 300; ++i)
        accents += QStringLiteral("e\u0301");
    const auto a = R::describe(vault, vault + "/y.md", 0, accents);
    EXPECT_EQ(a.snippet.size(), 440);
    EXPECT_EQ(a.firstLine.size(), 320);
}

TEST(VaultDescribe, FolderLinkAndVoice) {
    const auto n = R::describe(vault, vault + "/Vetra/Notes/Call Mum.md", 0, "---\nVia: VOICE\n---\nhi");
    EXPECT_EQ(n.folder, "Vetra/Notes");
    EXPECT_EQ(n.obsidianUrl, "obsidian://open?vault=My%20Vault&file=Vetra%2FNotes%2FCall%20Mum");
    EXPECT_EQ(n.via, QString("voice"));
    const struct {
        const char* front;
        bool voice;
    } vias[] = {{"via: voice memo", false}, {"source: voice", true}, {"via:\nsource: voice", false}, {"x: y", false}};
    for (const auto& v : vias) {
        const auto d = R::describe(vault, vault + "/a.md", 0, QStringLiteral("---\n%1\n---\n").arg(v.front));
        EXPECT_EQ(d.via.has_value(), v.voice) << v.front;
    }
}

TEST(VaultLinks, EncodeURIComponentKeepsTheUnreservedSet) {
    EXPECT_EQ(R::encodeURIComponent("aZ09-_.!~*'()"), "aZ09-_.!~*'()");
    EXPECT_EQ(R::encodeURIComponent("a b/c?&=#é😀"), "a%20b%2Fc%3F%26%3D%23%C3%A9%F0%9F%98%80");
    const QString lone(QChar(0xD800));
    EXPECT_EQ(R::encodeURIComponent(lone), lone);
    EXPECT_EQ(R::obsidianURL("/v", "/v/Note.MD"), "obsidian://open?vault=v&file=Note");
}

TEST(VaultPaths, ResolveAndTheNotePathGate) {
    const QString home = QStringLiteral("/home/u");
    EXPECT_EQ(R::resolve("~/Vault/", home), "/home/u/Vault");
    EXPECT_EQ(R::resolve("~/x/../Vault//./", home), "/home/u/Vault");
    EXPECT_EQ(R::resolve("/", home), "/");
    EXPECT_EQ(R::folders("/v"), (QStringList{"/v/Vetra/Notes", "/v"}));
    const struct {
        const char* path;
        const char* expected; // empty: refused
    } cases[] = {
        {"/home/u/V/a.md", "/home/u/V/a.md"},
        {"/home/u/V/Vetra/Notes/b.MD", "/home/u/V/Vetra/Notes/b.MD"},
        {"~/V/Vetra/Notes/./c.md", "/home/u/V/Vetra/Notes/c.md"},
        {"/home/u/V/Vetra/Notes/sub/d.md", ""},
        {"/home/u/V/Other/e.md", ""},
        {"/home/u/V/.hidden.md", ""},
        {"/home/u/V/f.txt", ""},
        {"/home/u/W/g.md", ""},
        {"/home/u/V/Vetra/Notes/../../../W/h.md", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto got = R::notePath("~/V/", QString::fromUtf8(c.path), home);
        EXPECT_EQ(got.value_or(QString()), QString::fromUtf8(c.expected)) << c.path;
    }
}

TEST(VaultNewNotes, SlugsNamesAndContent) {
    const struct {
        const char* title;
        const char* slug;
    } cases[] = {
        {"Big Plan!", "big-plan"},     {"!!!", "note"},       {"Привет", "note"},
        {"Café au lait", "caf-au-lait"}, {"-a-", "a"},        {"--a--", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::slug(QString::fromUtf8(c.title)), QString::fromUtf8(c.slug)) << c.title;
    EXPECT_EQ(R::slug(QString(100, u'a')), QString(60, u'a'));
    EXPECT_EQ(R::candidateName("big-plan", 1), "big-plan.md");
    EXPECT_EQ(R::candidateName("big-plan", 2), "big-plan-2.md");
    EXPECT_EQ(R::newNoteContent("T", "b", true), "---\nvia: voice\n---\n# T\n\nb\n");
    EXPECT_EQ(R::newNoteContent("", "b", false), "# \n\nb\n");
}

TEST(VaultSearchRules, WordsScoresAndSnippets) {
    EXPECT_EQ(R::searchWords("  Milk   EGGS "), (QStringList{"milk", "eggs"}));
    EXPECT_EQ(R::searchWords("a b c d e f g h i").size(), 8);

    VaultNote note = R::describe(vault, vault + "/shopping.md", 0, "# Shopping List\nbuy milk");
    const QString hay = QStringLiteral("# shopping list\nbuy milk");
    // Both words in the title: score 2, the note keeps its snippet.
    auto hit = R::searchHit(note, hay, {"shop", "list"});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->score, 2);
    EXPECT_EQ(hit->note.snippet, note.snippet);
    // Found through the text only: lower-cased snippet around the first word.
    hit = R::searchHit(note, hay, {"milk"});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->score, 0);
    EXPECT_EQ(hit->note.snippet, "shopping list buy milk");
    EXPECT_FALSE(R::searchHit(note, hay, {"milk", "bread"}));

    // The snippet starts at most 40 characters before the first word.
    const QString longHay = QString(100, u'x') + QStringLiteral(" needle ") + QString(300, u'y');
    hit = R::searchHit(note, longHay, {"needle"});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->note.snippet, QString(39, u'x') + QStringLiteral(" needle ") + QString(173, u'y'));
}

TEST(VaultSearchCache, EvictsByFirstInsertionAndByText) {
    VaultSearchCache cache(3, 1000);
    const auto entry = [](int chars) { return VaultSearchCache::Entry{1, VaultNote{}, QString(chars, u'a')}; };
    cache.store("/a", entry(10));
    cache.store("/b", entry(10));
    cache.store("/c", entry(10));
    // Using or replacing an entry does not move it: /a still goes first.
    ASSERT_TRUE(cache.find("/a"));
    cache.store("/a", entry(20));
    cache.store("/d", entry(10));
    EXPECT_FALSE(cache.contains("/a"));
    EXPECT_TRUE(cache.contains("/b") && cache.contains("/c") && cache.contains("/d"));
    EXPECT_EQ(cache.textBytes(), 60);
    // Text past the budget pushes the oldest out until it fits.
    cache.store("/e", entry(490));
    EXPECT_EQ(cache.size(), 2);
    EXPECT_TRUE(cache.contains("/d") && cache.contains("/e"));
    EXPECT_LE(cache.textBytes(), 1000);
    // A single text larger than the budget is never kept.
    cache.store("/huge", entry(600));
    EXPECT_FALSE(cache.contains("/huge"));
    EXPECT_TRUE(cache.contains("/e"));
}

TEST(VaultSearchCache, TheDefaultBoundsAreTenThousandPathsAnd32MiB) {
    VaultSearchCache cache;
    for (int i = 0; i <= 10'000; ++i)
        cache.store(QStringLiteral("/n%1").arg(i), {double(i), {}, QStringLiteral("x")});
    EXPECT_EQ(cache.size(), 10'000);
    EXPECT_FALSE(cache.contains("/n0"));
    EXPECT_TRUE(cache.contains("/n1"));
    EXPECT_TRUE(cache.contains("/n10000"));
    VaultSearchCache big;
    const QString mib(512 * 1024, u'a'); // 1 MiB of UTF-16
    for (int i = 0; i < 40; ++i)
        big.store(QStringLiteral("/m%1").arg(i), {0, {}, mib});
    EXPECT_EQ(big.textBytes(), 32LL * 1024 * 1024);
    EXPECT_EQ(big.size(), 32);
    EXPECT_FALSE(big.contains("/m7"));
    EXPECT_TRUE(big.contains("/m8"));
}

TEST(VaultNoteJSON, RoundTripsAndOmitsAbsentVia) {
    VaultNotesResult r{true, {R::describe("/v", "/v/a.md", 5, "# A\nx")}, QStringLiteral("v"), false};
    const auto json = toJSON(r);
    ASSERT_TRUE(json);
    EXPECT_FALSE((*json)["notes"]->items().front()["via"].has_value());
    EXPECT_FALSE((*json)["vault"]->isNull());
    EXPECT_EQ(fromJSON<VaultNotesResult>(*json), r);
    VaultNotesResult failed{false, {}, std::nullopt, true};
    EXPECT_FALSE((*toJSON(failed))["vault"].has_value());
    EXPECT_EQ(fromJSON<VaultNotesResult>(*toJSON(failed)), failed);
    EXPECT_EQ(NoteWrite::parseTarget("obsidian"), NoteWrite::Target::obsidian);
    EXPECT_EQ(NoteWrite::rawValue(NoteWrite::Target::local), "local");
}
