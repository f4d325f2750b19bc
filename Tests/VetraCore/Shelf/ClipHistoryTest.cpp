#include "VetraCore/Shelf/ClipHistory.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

struct ClipRig {
    double clock = 1000;
    ClipHistory history{[this] { return clock; }};
};

QList<QUrl> someFiles(std::initializer_list<const char*> paths) {
    QList<QUrl> out;
    for (const char* p : paths) out << QUrl::fromLocalFile(QString::fromUtf8(p));
    return out;
}

} // namespace

struct RecordCase {
    const char* name;
    std::optional<QString> text;
    QList<QUrl> files;
    std::optional<QByteArray> image;
    QStringList types;
    bool recorded;
    // What the entry holds when recorded.
    bool hasText, hasFiles, hasImage;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ClipRecordTable : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ClipRecordTable, KeepsOneKindOfContentInPrecedenceOrder) {
    const RecordCase& c = GetParam();
    ClipRig rig;
    EXPECT_EQ(rig.history.record(c.text, c.files, c.image, c.types, std::nullopt), c.recorded) << c.name;
    ASSERT_EQ(rig.history.entries().size(), c.recorded ? 1 : 0) << c.name;
    if (!c.recorded) return;
    const ClipEntry& e = rig.history.entries().first();
    EXPECT_EQ(e.text.has_value(), c.hasText) << c.name;
    EXPECT_EQ(!e.files.isEmpty(), c.hasFiles) << c.name;
    EXPECT_EQ(e.image.has_value(), c.hasImage) << c.name;
    EXPECT_EQ(e.at, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ClipRecordTable,
    ::testing::Values(
        RecordCase{"blank text", QStringLiteral("  \n\t \n"), {}, std::nullopt, {}, false, false, false, false},
        RecordCase{"text", QStringLiteral(" hi "), {}, std::nullopt, {}, true, true, false, false},
        RecordCase{"text at the limit", QString(100000, u'a'), {}, std::nullopt, {}, true, true, false, false},
        RecordCase{"text over the limit, no image", QString(100001, u'a'), {}, std::nullopt, {}, false, false, false,
                   false},
        RecordCase{"text over the limit, image", QString(100001, u'a'), {}, QByteArray("png"), {}, true, false, false,
                   true},
        RecordCase{"image at the limit", std::nullopt, {}, QByteArray(8000000, 'x'), {}, true, false, false, true},
        RecordCase{"image over the limit", std::nullopt, {}, QByteArray(8000001, 'x'), {}, false, false, false, false},
        RecordCase{"files with text", QStringLiteral("/a /b"), someFiles({"/a", "/b"}), std::nullopt, {}, true, false,
                   true, false},
        RecordCase{"text with image", QStringLiteral("t"), {}, QByteArray("png"), {}, true, true, false, false},
        RecordCase{"concealed", QStringLiteral("pw"), {}, std::nullopt,
                   {QStringLiteral("text/plain"), QStringLiteral("org.nspasteboard.ConcealedType")}, false, false,
                   false, false},
        RecordCase{"one password", QStringLiteral("pw"), {}, std::nullopt, {QStringLiteral("com.agilebits.onepassword")},
                   false, false, false, false},
        RecordCase{"nothing", std::nullopt, {}, std::nullopt, {}, false, false, false, false}));

TEST(ClipHistory, SameContentMovesToTopWithItsFirstIdAndLaterTime) {
    ClipRig rig;
    rig.history.record(QStringLiteral("one"), {}, std::nullopt, {}, QStringLiteral("a"));
    const QString first = rig.history.entries().first().id;
    rig.history.record(QStringLiteral("two"), {}, std::nullopt, {}, std::nullopt);
    rig.clock = 2000;
    EXPECT_TRUE(rig.history.record(QStringLiteral("one"), {}, std::nullopt, {}, QStringLiteral("b")));
    ASSERT_EQ(rig.history.entries().size(), 2);
    const ClipEntry& top = rig.history.entries().first();
    EXPECT_EQ(top.id, first);
    EXPECT_EQ(top.at, 2000);
    EXPECT_EQ(top.app, QStringLiteral("b"));
    EXPECT_EQ(rig.history.entries()[1].text, QStringLiteral("two"));
}

TEST(ClipHistory, KeepsAtMostFortyDroppingTheOldest) {
    ClipRig rig;
    for (int i = 0; i < 41; ++i) rig.history.record(QString::number(i), {}, std::nullopt, {}, std::nullopt);
    ASSERT_EQ(rig.history.entries().size(), ClipHistory::max);
    EXPECT_EQ(rig.history.entries().first().text, QStringLiteral("40"));
    EXPECT_EQ(rig.history.entries().last().text, QStringLiteral("1"));
}

TEST(ClipHistory, RemoveOfAnUnknownIdChangesNothingAndClearEmpties) {
    ClipRig rig;
    int told = 0;
    auto sub = rig.history.addListener([&] { ++told; });
    rig.history.record(QStringLiteral("x"), {}, std::nullopt, {}, std::nullopt);
    rig.history.remove(QStringLiteral("nope"));
    EXPECT_EQ(rig.history.entries().size(), 1);
    EXPECT_EQ(told, 1);
    rig.history.clear();
    EXPECT_TRUE(rig.history.entries().isEmpty());
    EXPECT_EQ(told, 2);
}

TEST(ClipRules, SecretsFromLinuxPasswordManagers) {
    const QStringList kde{QStringLiteral("text/plain"), ClipRules::passwordHint()};
    EXPECT_TRUE(ClipRules::secret(kde, QByteArray("secret")));
    EXPECT_TRUE(ClipRules::secret(kde, QByteArray("secret\n")));
    EXPECT_FALSE(ClipRules::secret(kde, QByteArray("other")));
    EXPECT_FALSE(ClipRules::secret({QStringLiteral("text/plain")}, QByteArray("secret")));
    EXPECT_TRUE(ClipRules::secret({QStringLiteral("org.nspasteboard.TransientType")}, std::nullopt));
    EXPECT_EQ(ClipRules::skipTypes().size(), 7);
}

struct LabelCase {
    QString text;
    int max;
    QString label;
};

class ClipLabelTable : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ClipLabelTable, FirstLineCollapsedAndCut) {
    EXPECT_EQ(ClipRules::label(GetParam().text, GetParam().max), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ClipLabelTable,
    ::testing::Values(LabelCase{QStringLiteral("  hello   world \nsecond"), 120, QStringLiteral("hello world")},
                      LabelCase{QStringLiteral("\n\n   \nnext line"), 120, QStringLiteral("next line")},
                      LabelCase{QString(200, u'a'), 120, QString(119, u'a') + QChar(0x2026)},
                      LabelCase{QStringLiteral("a\u2028b"), 120, QStringLiteral("a")},
                      LabelCase{QStringLiteral(" \t "), 120, QString()}));

TEST(ClipEntry, LabelsForFilesAndImages) {
    ClipEntry files{QStringLiteral("1"), std::nullopt, someFiles({"/x/a.txt", "/y/b.png"}), std::nullopt,
                    std::nullopt, 0};
    EXPECT_EQ(files.label(), QStringLiteral("a.txt, b.png"));
    ClipEntry image{QStringLiteral("2"), std::nullopt, {}, QByteArray("p"), std::nullopt, 0};
    EXPECT_EQ(image.label(), QStringLiteral("Image"));
}

// A copy over a cap is turned away, and the history says so until a copy goes in again.
TEST(ClipHistory, ACopyOverTheCapIsSaidTooLargeUntilTheNextCopyGoesIn) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QByteArray> image;
    };
    const Case cases[] = {
        {"a 10 MB text", QString(10'000'000, QChar(u'x')), std::nullopt},
        {"text one character over", QString(ClipHistory::maxText + 1, QChar(u'x')), std::nullopt},
        {"a picture one byte over", std::nullopt, QByteArray(ClipHistory::maxImage + 1, '\x01')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipRig rig;
        int told = 0;
        auto sub = rig.history.addListener([&] { ++told; });
        EXPECT_FALSE(rig.history.record(c.text, {}, c.image, {}, std::nullopt));
        EXPECT_TRUE(rig.history.entries().isEmpty());
        EXPECT_TRUE(rig.history.lastTooLarge());
        EXPECT_EQ(told, 1) << "an open picker is not told";
        EXPECT_TRUE(rig.history.record(QStringLiteral("small"), {}, std::nullopt, {}, std::nullopt));
        EXPECT_FALSE(rig.history.lastTooLarge());
        rig.history.record(c.text, {}, c.image, {}, std::nullopt);
        rig.history.clear();
        EXPECT_FALSE(rig.history.lastTooLarge());
    }
    // An empty copy is no copy too large.
    ClipRig rig;
    EXPECT_FALSE(rig.history.record(QStringLiteral("   "), {}, std::nullopt, {}, std::nullopt));
    EXPECT_FALSE(rig.history.lastTooLarge());
}
