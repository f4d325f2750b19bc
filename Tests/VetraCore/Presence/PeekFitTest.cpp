#include "VetraCore/Presence/PeekFit.h"

#include "VetraCore/Support/Text.h"

#include <gmock/gmock.h>

using namespace vetra;
using namespace vetra::PeekFit;

namespace {

// Every character one unit wide.
const Measure mono = [](const QString& s) { return static_cast<double>(Text::graphemeCount(s)); };
const QString E = QString(QChar(0x2026));

struct FitCase {
    const char* name;
    QString text;
    double width;
    int lines;
    Keep keep;
    QStringList want;
    bool shortened;
};

TEST(PeekFitText, Table) {
    const FitCase cases[] = {
        {"empty", QStringLiteral("  \n "), 10, 2, Keep::start, {}, false},
        {"fits after squashing",
         QStringLiteral(" a  b\nc "),
         10,
         1,
         Keep::start,
         {QStringLiteral("a b c")},
         false},
        {"two balanced lines",
         QStringLiteral("aaa bbb ccc dd"),
         12,
         2,
         Keep::start,
         {QStringLiteral("aaa bbb"), QStringLiteral("ccc dd")},
         false},
        {"split at a soft character",
         QStringLiteral("abcdef/ghijklmnop"),
         10,
         3,
         Keep::start,
         {QStringLiteral("abcdef/"), QStringLiteral("ghijklmnop")},
         false},
        {"balancing at a width between whole points",
         QStringLiteral("aaaaaaaaaa bb"),
         10.5,
         2,
         Keep::start,
         {QStringLiteral("aaaaaaaaaa"), QStringLiteral("bb")},
         false},
        {"split without a soft character",
         QStringLiteral("abcdefghijklmnop"),
         10,
         2,
         Keep::start,
         {QStringLiteral("abcdefghij"), QStringLiteral("klmnop")},
         false},
        {"no dangling word before the ellipsis",
         QStringLiteral("Fix the bug in the parser of the module"),
         20,
         1,
         Keep::start,
         {QStringLiteral("Fix the bug") + E},
         true},
        {"a colon keeps the word after it",
         QStringLiteral("Run: the tests now please"),
         11,
         1,
         Keep::start,
         {QStringLiteral("Run: the") + E},
         true},
        {"no comma before the ellipsis",
         QStringLiteral("alpha, beta, gamma, delta"),
         13,
         1,
         Keep::start,
         {QStringLiteral("alpha, beta") + E},
         true},
        {"lines 0 is one line",
         QStringLiteral("alpha, beta, gamma, delta"),
         13,
         0,
         Keep::start,
         {QStringLiteral("alpha, beta") + E},
         true},
        {"keep the end",
         QStringLiteral("one two three four five"),
         12,
         1,
         Keep::end,
         {E + QStringLiteral("four five")},
         true},
        {"keep the end of one long word",
         QStringLiteral("/very/long/path/file.txt"),
         8,
         1,
         Keep::end,
         {E + QStringLiteral("ile.txt")},
         true},
        {"too many lines: the last one is cut",
         QStringLiteral("aa bb cc dd ee ff gg hh"),
         5,
         2,
         Keep::start,
         {QStringLiteral("aa bb"), QStringLiteral("cc") + E},
         true},
        {"too many lines kept at the end: the last one keeps the end",
         QStringLiteral("aa bb cc dd ee ff gg hh"),
         5,
         2,
         Keep::end,
         {QStringLiteral("aa bb"), E + QStringLiteral("hh")},
         true},
        {"part of a long path after a word",
         QStringLiteral("edit src/components/widgets/Button.tsx now"),
         24,
         1,
         Keep::start,
         {QStringLiteral("edit src/components") + E},
         true},
        {"Japanese wraps between characters",
         QStringLiteral("日本語のテキストを折り返します。"),
         8,
         2,
         Keep::start,
         {QStringLiteral("日本語のテキスト"), QStringLiteral("を折り返します。")},
         false},
        {"a closing mark never starts a line",
         QStringLiteral("ああああ。いい"),
         4,
         3,
         Keep::start,
         {QStringLiteral("あああ"), QStringLiteral("あ。いい")},
         false},
        {"an opening bracket stays with the next character",
         QStringLiteral("ああ「テスト」"),
         3,
         3,
         Keep::start,
         {QStringLiteral("ああ"), QStringLiteral("「テス"), QStringLiteral("ト」")},
         false},
        {"Chinese shortened",
         QStringLiteral("这是一个很长的句子需要被截断"),
         6,
         1,
         Keep::start,
         {QStringLiteral("这是一个很") + E},
         true},
    };
    for (const auto& c : cases) {
        const Fit f = fitText(c.text, c.width, mono, c.lines, c.keep);
        EXPECT_EQ(f.lines, c.want) << c.name;
        EXPECT_EQ(f.shortened, c.shortened) << c.name;
        for (const QString& line : f.lines)
            EXPECT_LE(mono(line), c.width) << c.name << ": " << line.toStdString();
    }
}

TEST(PeekFitTokens, WordsAndCharacters) {
    EXPECT_EQ(tokenize(QStringLiteral("Hi, you (there)")), (QList<Atom>{{QStringLiteral("Hi,"), false},
                                                                        {QStringLiteral("you"), true},
                                                                        {QStringLiteral("(there)"), true}}));
    EXPECT_EQ(tokenize(QStringLiteral("「日本」、ok")), (QList<Atom>{{QStringLiteral("「日"), false},
                                                                     {QStringLiteral("本」、"), false},
                                                                     {QStringLiteral("ok"), false}}));
    EXPECT_EQ(tokenize(QStringLiteral(", x")),
              (QList<Atom>{{QStringLiteral(","), false}, {QStringLiteral("x"), true}}));
}

TEST(PeekFitParts, SmallRules) {
    EXPECT_TRUE(isCJK(QStringLiteral("日")));
    EXPECT_TRUE(isCJK(QStringLiteral("한")));
    EXPECT_TRUE(isCJK(QStringLiteral("。")));
    EXPECT_TRUE(isCJK(QString::fromUcs4(U"\U00020001")));
    EXPECT_FALSE(isCJK(QStringLiteral("é")));
    EXPECT_FALSE(isCJK(E));
    EXPECT_EQ(stripTrailing(QStringLiteral("done, - ")), QStringLiteral("done"));
    EXPECT_EQ(softHead(QStringLiteral("abcd"), [](const QString&) { return true; }), std::nullopt);
    EXPECT_EQ(softHead(QStringLiteral("src/lib/x"), [](const QString& h) { return h.size() <= 6; }),
              QStringLiteral("src/"));
    EXPECT_EQ(splitWord(QStringLiteral("x"), 0, mono, QString()),
              std::make_pair(QStringLiteral("x"), QString()));
}

TEST(PeekFitProject, DropsALeadingProjectTag) {
    const QString p = QStringLiteral("myproj");
    struct Case {
        QString text;
        QString want;
    };
    const Case cases[] = {
        {QStringLiteral("[myproj] fixing the build"), QStringLiteral("fixing the build")},
        {QStringLiteral("(MyProj)  fixing"), QStringLiteral("fixing")},
        {QStringLiteral("myproj: fixing"), QStringLiteral("fixing")},
        {QStringLiteral("myproj - fixing"), QStringLiteral("fixing")},
        {QStringLiteral("myproj — fixing"), QStringLiteral("fixing")},
        {QStringLiteral("Claude: myproj - the rest"), QStringLiteral("Claude: the rest")},
        {QStringLiteral("myproject is fine"), QStringLiteral("myproject is fine")},
        {QStringLiteral("[myproj]"), QStringLiteral("[myproj]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dropProject(c.text, p), c.want) << c.text.toStdString();
    EXPECT_EQ(dropProject(QStringLiteral("m: x"), QStringLiteral("m")), QStringLiteral("m: x"));
    EXPECT_EQ(dropProject(QStringLiteral("a.b: x"), QStringLiteral("a.b")), QStringLiteral("x"));
    EXPECT_EQ(dropProject(QStringLiteral("axb: x"), QStringLiteral("a.b")), QStringLiteral("axb: x"));
}

TEST(PeekFitPeek, TheProjectPrefixGoesOnlyWhenItHelps) {
    // Fits on one line: kept.
    PeekLines fitted =
        fitPeek(QStringLiteral("myproj"), QStringLiteral("[myproj] short"), 30, mono, mono, 2, Keep::start);
    EXPECT_EQ(fitted.title, QStringLiteral("myproj"));
    EXPECT_EQ(fitted.sub, QStringList{QStringLiteral("[myproj] short")});
    EXPECT_FALSE(fitted.shortened);
    // Needs two lines with the prefix, one without it: dropped.
    fitted = fitPeek(QStringLiteral("myproj"), QStringLiteral("myproj: fixing the parser"), 20, mono, mono, 2,
                     Keep::start);
    EXPECT_EQ(fitted.sub, QStringList{QStringLiteral("fixing the parser")});
    // A long title is shortened and says so.
    fitted = fitPeek(QStringLiteral("a-very-long-project-name"), QStringLiteral("ok"), 10, mono, mono, 1,
                     Keep::end);
    EXPECT_EQ(fitted.title, E + QStringLiteral("ject-name"));
    EXPECT_TRUE(fitted.shortened);
}

} // namespace
