#include "VetraCore/Support/Text.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vetra;

namespace {
const QString ell = QString(QChar(0x2026));
// A family emoji: one user-perceived character made of seven code points.
const QString family =
    QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");

struct TextCase {
    const char* name;
    QString input;
    int limit;
    QString expected;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
} // namespace

TEST(TextBasename, Cases) {
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"file.txt", "file.txt"},
        {"/a/b/c.json", "c.json"},
        {"/a/b/", "b"},
        {"/a/b///", "b"},
        {"/", ""},
        {"///", ""},
        {"a/", "a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Text::basename(in), out) << in.toStdString();
}

class TextSquash : public ::testing::TestWithParam<TextCase> {};
TEST_P(TextSquash, Collapses) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::squash(c.input, c.limit), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSquash,
    ::testing::Values(TextCase{"ends and inner runs", " \t a  \n\n b\r\n c \t", 100, "a b c"},
                      TextCase{"stops after limit", "abcdef", 2, "abc"},
                      TextCase{"space and char past limit", "ab cdef", 2, "ab c"},
                      TextCase{"only white space", " \n\t ", 5, ""},
                      TextCase{"unicode spaces",
                               QString::fromUtf8("a\xE2\x80\x83\xC2\xA0"
                                                 "b"),
                               10, "a b"},
                      TextCase{"grapheme counts once", family + family + family + "x", 1, family + family}));

TEST(TextTrim, CutsWithEllipsis) {
    EXPECT_EQ(Text::trim("abcdefghijk", 5), "abcd" + ell);
    EXPECT_EQ(Text::trim("abcdefghijk", 11), "abcdefghijk");
    EXPECT_EQ(Text::trim("  a   b  ", 3), "a b");
    EXPECT_EQ(Text::trim("abc", 1), ell);
    // Limits count characters, not UTF-16 units: four emoji fit a limit of four.
    EXPECT_EQ(Text::trim(family + family + family + family, 4), family + family + family + family);
    EXPECT_EQ(Text::trim(family + family + family + family + family, 4), family + family + family + ell);
}

class TextTidy : public ::testing::TestWithParam<TextCase> {};
TEST_P(TextTidy, Normalises) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::tidy(c.input, c.limit), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTidy,
    ::testing::Values(
        TextCase{"crlf", "a\r\nb", 50, "a\nb"},
        TextCase{"two lone CRs give one blank line", "a\r\rb", 50, "a\n\nb"},
        TextCase{"four LF become two", "a\n\n\n\nb", 50, "a\n\nb"},
        TextCase{"blank runs", "a \t  b\t\tc", 50, "a b c"},
        TextCase{"line start run and line ends", "  a  \n\tb \t\n", 50, "a\n b"},
        TextCase{"whitespace only lines collapse", "a\n  \n \t\n\nb", 50, "a\n\nb"},
        // 19 kept characters: "aaaaaaaaaaaaaaaaa b" has its last space after 17.
        TextCase{"word break in last fifth", "aaaaaaaaaaaaaaaaa bbbbbbbbbbbb", 20, "aaaaaaaaaaaaaaaaa" + ell},
        // The last space follows 16 characters: not more than 0.8 x 20, cut in the word.
        TextCase{"cut inside word", "aaaaaaaaaaaaaaaa bbbbbbbbbbbb", 20, "aaaaaaaaaaaaaaaa bb" + ell},
        TextCase{"exact fit", "abcde", 5, "abcde"},
        TextCase{"cut drops trailing blank", "abc\n\ndefgh", 6, "abc" + ell}));

TEST(JSONReaders, QJsonValues) {
    const auto doc =
        QJsonDocument::fromJson(R"({"s":"x","e":"","n":1.5,"i":1,"t":true,"f":false,"z":null,"a":[1]})");
    const QJsonObject o = doc.object();
    EXPECT_EQ(JSON::str(o["s"]), "x");
    EXPECT_EQ(JSON::str(o["e"]), std::nullopt);
    EXPECT_EQ(JSON::str(o["n"]), std::nullopt);
    EXPECT_EQ(JSON::str(o["missing"]), std::nullopt);
    EXPECT_EQ(JSON::num(o["n"]), 1.5);
    EXPECT_EQ(JSON::num(o["t"]), std::nullopt);
    EXPECT_EQ(JSON::num(o["s"]), std::nullopt);
    EXPECT_EQ(JSON::num(o["z"]), std::nullopt);
    EXPECT_EQ(JSON::num(QJsonValue(std::numeric_limits<double>::infinity())), std::nullopt);
    EXPECT_TRUE(JSON::isTrue(o["t"]));
    EXPECT_FALSE(JSON::isTrue(o["f"]));
    EXPECT_FALSE(JSON::isTrue(o["i"]));
    EXPECT_FALSE(JSON::isTrue(QJsonValue("true")));
    EXPECT_FALSE(JSON::isTrue(o["a"]));
}

TEST(JSONReaders, VariantsFromAParser) {
    const QVariantMap m =
        QJsonDocument::fromJson(R"({"s":"x","e":"","n":2,"t":true,"z":null})").toVariant().toMap();
    EXPECT_EQ(JSON::str(m["s"]), "x");
    EXPECT_EQ(JSON::str(m["e"]), std::nullopt);
    EXPECT_EQ(JSON::num(m["n"]), 2.0);
    EXPECT_EQ(JSON::num(m["t"]), std::nullopt);
    EXPECT_EQ(JSON::num(m["z"]), std::nullopt);
    EXPECT_TRUE(JSON::isTrue(m["t"]));
    EXPECT_FALSE(JSON::isTrue(m["n"]));
    EXPECT_FALSE(JSON::isTrue(QVariant()));
}

TEST(JSONReaders, ApplicationJsonValues) {
    const auto doc = JSONValue::parse(QByteArray(R"({"s":"x","e":"","n":1.5,"t":true,"one":1,"z":null})"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(JSON::str((*doc)["s"]), "x");
    EXPECT_EQ(JSON::str((*doc)["e"]), std::nullopt);
    EXPECT_EQ(JSON::str((*doc)["missing"]), std::nullopt);
    EXPECT_EQ(JSON::num((*doc)["n"]), 1.5);
    EXPECT_EQ(JSON::num((*doc)["t"]), std::nullopt);
    EXPECT_EQ(JSON::num((*doc)["z"]), std::nullopt);
    EXPECT_EQ(JSON::num(JSONValue(INFINITY)), std::nullopt);
    EXPECT_TRUE(JSON::isTrue((*doc)["t"]));
    EXPECT_FALSE(JSON::isTrue((*doc)["one"]));
    EXPECT_FALSE(JSON::isTrue(std::nullopt));
}

// Text from outside shown as it really is: nothing invisible changes how it reads.
TEST(TextRevealed, HiddenCharactersAreShown) {
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("npm test"), QStringLiteral("npm test")},
        {"right-to-left override", QStringLiteral("a\u202Eb"), QStringLiteral("a[U+202E]b")},
        {"isolates and marks", QStringLiteral("\u2066x\u2069\u200E\u200F\u061C"),
         QStringLiteral("[U+2066]x[U+2069][U+200E][U+200F][U+061C]")},
        {"zero-width characters between letters", QStringLiteral("r\u200Bm\u200Dx\u2060y\uFEFF"),
         QStringLiteral("r[U+200B]m[U+200D]x[U+2060]y[U+FEFF]")},
        {"line breaks and controls", QStringLiteral("a\nb\rc\u0007d\u007Fe\tf\u2028g\u0085h\u009Bi"),
         QStringLiteral("a\u00B6b[U+000D]c[U+0007]d[U+007F]e f\u00B6g\u00B6h[U+009B]i")},
        {"a pilcrow of the text itself", QStringLiteral("\u00B6 x"), QStringLiteral("[U+00B6] x")},
        {"a tag character outside the basic plane", QString::fromUcs4(U"x\U000E0041y"), QStringLiteral("x[U+E0041]y")},
        {"joiners inside scripts that need them", QStringLiteral("\u0915\u094D\u200D\u0937 \U0001F468\u200D\U0001F373"),
         QStringLiteral("\u0915\u094D\u200D\u0937 \U0001F468\u200D\U0001F373")},
        {"right-to-left letters stay", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD")},
        {"a padding of Hangul fillers", QStringLiteral("ls ") + QString(88, QChar(0x3164)) + QStringLiteral("; rm -rf ~"),
         QStringLiteral("ls [U+3164 \u00D788]; rm -rf ~")},
        {"letters and blanks that draw nothing", QStringLiteral("a\u115Fb\u1160c\uFFA0d\u2800e\u034Ff\u17B4g\u180Bh"),
         QStringLiteral("a[U+115F]b[U+1160]c[U+FFA0]d[U+2800]e[U+034F]f[U+17B4]g[U+180B]h")},
        {"spaces that are not the space", QStringLiteral("a\u00A0b\u2003c\u3000d"), QStringLiteral("a[U+00A0]b[U+2003]c[U+3000]d")},
        {"a long run of spaces", QStringLiteral("ls") + QString(40, QLatin1Char(' ')) + QStringLiteral("&& rm -rf ~"),
         QStringLiteral("ls [U+0020 \u00D740] && rm -rf ~")},
        {"an indent of spaces", QStringLiteral("    - step"), QStringLiteral("    - step")},
        {"a variation selector of an emoji", QStringLiteral("\u2764\uFE0F ok \uFE0F"), QStringLiteral("\u2764\uFE0F ok [U+FE0F]")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::revealed(c.text), c.shown) << c.name;
        EXPECT_EQ(Text::isolated(c.text), QChar(0x2068) + c.shown + QChar(0x2069)) << c.name;
    }
}

// Text held left to right: its words each in an override, the whole in an isolate, so a
// line wrapped between words still reads in the order the text is stored.
TEST(TextRevealed, LeftToRightHoldsEachWord) {
    struct Case {
        const char* name;
        QString text;
        QString held;
    };
    const Case cases[] = {
        {"one word", QStringLiteral("ls"), QStringLiteral("\u2066\u202Dls\u202C\u2069")},
        {"words and spaces", QStringLiteral(" cat \u05D0  > \u05D1"),
         QStringLiteral("\u2066 \u202Dcat\u202C \u202D\u05D0\u202C  \u202D>\u202C \u202D\u05D1\u202C\u2069")},
        {"revealed first", QStringLiteral("a\u202Eb\nc"), QStringLiteral("\u2066\u202Da[U+202E]b\u00B6c\u202C\u2069")},
        {"nothing", QString(), QStringLiteral("\u2066\u2069")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::leftToRight(c.text), c.held) << c.name;
        EXPECT_EQ(Text::keptLeftToRight(Text::revealed(c.text)), c.held) << c.name;
    }
}

// A name held left to right and then shortened loses its closing marks with its end; they
// are put back at the end, innermost first, so what follows stands outside them.
TEST(TextTest, CloseMarksEndsWhatAShortenedTextLeftOpen) {
    const QChar lri(0x2066), pdi(0x2069), lro(0x202D), pdf(0x202C), rle(0x202B), fsi(0x2068);
    struct Case {
        const char* name;
        QString text, closed;
    };
    const Case cases[] = {
        {"nothing open", QStringLiteral("plain"), QStringLiteral("plain")},
        {"all closed", Text::keptLeftToRight(QStringLiteral("ab cd")), Text::keptLeftToRight(QStringLiteral("ab cd"))},
        {"cut inside a word", QString(lri) + lro + QStringLiteral("ab") + pdf + QStringLiteral(" ") + lro + QStringLiteral("c…"),
         QString(lri) + lro + QStringLiteral("ab") + pdf + QStringLiteral(" ") + lro + QStringLiteral("c…") + pdf + pdi},
        {"cut between words", QString(lri) + lro + QStringLiteral("ab") + pdf + QStringLiteral(" …"),
         QString(lri) + lro + QStringLiteral("ab") + pdf + QStringLiteral(" …") + pdi},
        {"an isolate's end closes what it holds", QString(fsi) + rle + QStringLiteral("x") + pdi + rle + QStringLiteral("y"),
         QString(fsi) + rle + QStringLiteral("x") + pdi + rle + QStringLiteral("y") + pdf},
        {"a stray closer closes nothing", QString(pdf) + pdi + QStringLiteral("z"), QString(pdf) + pdi + QStringLiteral("z")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::closeMarks(c.text), c.closed) << c.name;
}

// A plan or a question of several lines keeps its breaks as breaks, every one of them; each
// line is revealed in an isolate of its own, so nothing of one line reorders another.
TEST(TextRevealed, LinesKeepTheirBreaksAndRevealTheRest) {
    const QChar fsi(0x2068), pdi(0x2069);
    const auto iso = [&](const QString& s) { return fsi + s + pdi; };
    struct Case {
        const char* name;
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"one line", QStringLiteral("Add the route"), {iso(QStringLiteral("Add the route"))}},
        {"every kind of break",
         QStringLiteral("a\nb\r\nc\rd") + QChar(0x2028) + QStringLiteral("e") + QChar(0x2029) + QStringLiteral("f") +
             QChar(0x85) + QStringLiteral("g"),
         {iso("a"), iso("b"), iso("c"), iso("d"), iso("e"), iso("f"), iso("g")}},
        {"a blank line stays", QStringLiteral("a\n\nb"), {iso("a"), iso(""), iso("b")}},
        {"controls inside a line", QStringLiteral("x") + QChar(0x202E) + QStringLiteral("y\tz"),
         {iso(QStringLiteral("x[U+202E]y z"))}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::revealedLines(c.text), c.lines) << c.name;
}

// A line cut from a text and drawn alone keeps the marks that hold its words: what was open
// where it starts opens again, what it leaves open closes, and a closer with nothing open to
// close goes.
TEST(TextRevealed, LinesCutFromATextStandAlone) {
    const QChar lri(0x2066), pdi(0x2069), lro(0x202D), pdf(0x202C), fsi(0x2068);
    struct Case {
        const char* name;
        QStringList lines, alone;
    };
    const Case cases[] = {
        {"whole words on each line",
         {QString(lri) + lro + "ls" + pdf + " ", QString(lro) + "-l" + pdf + pdi},
         {QString(lri) + lro + "ls" + pdf + " " + pdi, QString(lri) + lro + "-l" + pdf + pdi}},
        {"a word wrapped at its hyphen",
         {QString(lri) + lro + "rm -", QString("rf") + pdf + pdi},
         {QString(lri) + lro + "rm -" + pdf + pdi, QString(lri) + lro + "rf" + pdf + pdi}},
        {"the middle cut out", {QString(lri) + lro + "ab…" + "yz" + pdf + pdf + pdi},
         {QString(lri) + lro + "ab…yz" + pdf + pdi}},
        {"a stray end", {QString(pdi) + "x" + pdf}, {QStringLiteral("x")}},
        {"an isolate's end closes what it holds", {QString(fsi) + lro + "a" + pdi + "b"},
         {QString(fsi) + lro + "a" + pdi + "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::standAlone(c.lines), c.alone) << c.name;
}
