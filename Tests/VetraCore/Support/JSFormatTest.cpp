#include "VetraCore/Support/Text.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vetra;

namespace {
const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the BMP: two UTF-16 units
}

TEST(JSFormat, LengthCountsUtf16Units) {
    EXPECT_EQ(JSFormat::length(emoji), 2);
    EXPECT_EQ(JSFormat::length(""), 0);
}

TEST(JSFormat, Slice) {
    EXPECT_EQ(JSFormat::slice("hello", -3), "llo");
    EXPECT_EQ(JSFormat::slice("hello", 1, -1), "ell");
    EXPECT_EQ(JSFormat::slice("hello", 4, 2), "");
    EXPECT_EQ(JSFormat::slice("hello", 0, 40), "hello");
    EXPECT_EQ(JSFormat::slice("", -5, 3), "");
    EXPECT_EQ(JSFormat::slice("hello", -40, 2), "he");
}

TEST(JSFormat, TrimAndTrimEnd) {
    EXPECT_EQ(JSFormat::trim(QString::fromUtf8("\xE2\x80\xA8 \t a b \xC2\x85\n")), "a b");
    EXPECT_EQ(JSFormat::trimEnd(QString::fromUtf8("line \n\xE2\x80\xA8")), "line");
    EXPECT_EQ(JSFormat::trimEnd("  "), "");
    EXPECT_EQ(JSFormat::trimEnd("  x"), "  x");
    EXPECT_EQ(JSFormat::trimEnd("x\r\n"), "x");
}

TEST(JSFormat, Replace) {
    struct Case {
        QString text, pattern, replacement, flags, expected;
    };
    const Case cases[] = {
        {" a \t b ", "\\s+", " ", "g", " a b "},
        {" a \t b ", "\\s+", " ", "", " a \t b "},
        {"aaa-b", "^a", "", "", "aa-b"},
        {"aaa-b", "(", "", "g", "aaa-b"},
        {"Abc", "b", "[$0]", "", "A[b]c"},
        {"Abc", "B", "[$0]", "", "Abc"},
        {"Abc", "B", "[$0]", "i", "A[b]c"},
        {"x1 y2", "([a-z])(\\d)", "$2$1", "g", "1x 2y"},
        {"ab", "(z)?b", "[$1]", "", "a[]"},
        {"a\nb", "^b", "B", "", "a\nb"},
        {"a\nb", "^b", "B", "m", "a\nB"},
        {"a.b", "\\.", "\\$", "g", "a$b"},
        {"/Users/me/src", "^/Users/[^/]+", "~", "", "~/src"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSFormat::replace(c.text, c.pattern, c.replacement, c.flags), c.expected)
            << c.pattern.toStdString() << " flags " << c.flags.toStdString();
}

TEST(JSFormat, Match) {
    const auto handed = JSFormat::match("Handed to the reviewer", "^Handed to (.+)$");
    ASSERT_TRUE(handed);
    ASSERT_EQ(handed->size(), 2);
    EXPECT_EQ((*handed)[0], "Handed to the reviewer");
    EXPECT_EQ((*handed)[1], "the reviewer");

    const auto optional = JSFormat::match("x", "(y)?x");
    ASSERT_TRUE(optional);
    ASSERT_EQ(optional->size(), 2);
    EXPECT_EQ((*optional)[0], "x");
    EXPECT_EQ((*optional)[1], std::nullopt);

    EXPECT_FALSE(JSFormat::match("nothing here", "\\d"));
    EXPECT_FALSE(JSFormat::match("x", "("));
    EXPECT_TRUE(JSFormat::match("ABC", "b", "i"));
    EXPECT_FALSE(JSFormat::match("ABC", "b", "g"));
    // "m" is not read: ^ still means the start of the whole text.
    EXPECT_FALSE(JSFormat::match("a\nb", "^b", "m"));
}

TEST(JSFormat, LocaleCompare) {
    EXPECT_EQ(JSFormat::localeCompare("apple", "banana"), -1);
    EXPECT_EQ(JSFormat::localeCompare("banana", "apple"), 1);
    EXPECT_EQ(JSFormat::localeCompare("same", "same"), 0);
    // Case counts, but only after the letters: "a" < "B" < "b" < "c".
    EXPECT_EQ(JSFormat::localeCompare("a", "B"), -1);
    EXPECT_EQ(JSFormat::localeCompare("b", "B"), -1);
    EXPECT_EQ(JSFormat::localeCompare(QString::fromUtf8("\xC3\xA9"), "e"), 1);
}

TEST(JSFormat, Round) {
    EXPECT_EQ(JSFormat::round(-2.5), -2);
    EXPECT_EQ(JSFormat::round(2.5), 3);
    EXPECT_EQ(JSFormat::round(2.49), 2);
    EXPECT_EQ(JSFormat::round(-2.51), -3);
    EXPECT_TRUE(std::isnan(JSFormat::round(NAN)));
    EXPECT_EQ(JSFormat::round(INFINITY), INFINITY);
}

TEST(JSFormat, ToFixed) {
    const std::tuple<double, int, QString> cases[] = {
        {2.5, 0, "3"},
        {0.125, 2, "0.13"},
        {1.005, 2, "1.00"},
        {-1.5, 0, "-2"},
        {-2.5, 0, "-3"},
        {0.456, 2, "0.46"},
        {0, 2, "0.00"},
        {12345.0 / 1000, 1, "12.3"},
        {INFINITY, 2, "Infinity"},
        {-INFINITY, 0, "-Infinity"},
        {NAN, 1, "NaN"},
    };
    for (const auto& [x, digits, expected] : cases)
        EXPECT_EQ(JSFormat::toFixed(x, digits), expected) << x << " " << digits;
}

TEST(JSFormat, Grouped) {
    EXPECT_EQ(JSFormat::grouped(1000), "1,000");
    EXPECT_EQ(JSFormat::grouped(999), "999");
    EXPECT_EQ(JSFormat::grouped(-1234567), "-1,234,567");
    EXPECT_EQ(JSFormat::grouped(qint64(0)), "0");
    EXPECT_EQ(JSFormat::grouped(-0.25), "-0.25");
    EXPECT_EQ(JSFormat::grouped(1234.5), "1,234.5");
    EXPECT_EQ(JSFormat::grouped(0.0004), "0");
    EXPECT_EQ(JSFormat::grouped(2.0625), "2.063");
    EXPECT_EQ(JSFormat::grouped(12.0), "12");
    EXPECT_EQ(JSFormat::grouped(-0.0001), "-0");
}
