#include "VetraCore/Support/JSRegex.h"

#include <gtest/gtest.h>
#include <QThread>

#include <atomic>

using namespace vetra;

namespace {
const QString regexEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
}

TEST(JSRe, FlagLettersAreFoundAnywhere) {
    EXPECT_TRUE(JSRe("abc", "gi").test("xABCx"));
    EXPECT_FALSE(JSRe("abc", "").test("xABCx"));
    EXPECT_FALSE(JSRe("abc", "g").test("xABCx"));
    EXPECT_TRUE(JSRe("^b", "m").test("a\nb"));
    EXPECT_FALSE(JSRe("^b").test("a\nb"));
    EXPECT_TRUE(JSRe("a.b", "s").test("a\nb"));
    EXPECT_FALSE(JSRe("a.b").test("a\nb"));
}

TEST(JSRe, ExecGroupsAndSubscript) {
    const auto m = JSRe("(a)|(b)(x)?").exec("zzb");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->groups.size(), 4);
    EXPECT_EQ((*m)[0], "b");
    EXPECT_EQ((*m)[1], std::nullopt);
    EXPECT_EQ((*m)[2], "b");
    EXPECT_EQ((*m)[3], std::nullopt);
    EXPECT_EQ((*m)[9], std::nullopt);
    EXPECT_EQ(m->location, 2);
    EXPECT_EQ(m->length, 1);
    EXPECT_FALSE(JSRe("q").exec("zzb"));
}

TEST(JSRe, PositionsCountUtf16Units) {
    const auto m = JSRe("b").exec(regexEmoji + "b");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->location, 2);
    const auto all = JSRe("\\d+").matches(regexEmoji + " 12 34");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].location, 3);
    EXPECT_EQ(all[1].location, 6);
    EXPECT_EQ(all[1][0], "34");
}

TEST(JSRe, Split) {
    struct Case {
        QString pattern, text;
        QStringList expected;
    };
    const Case cases[] = {
        {",\\s*", "a, b,, c", {"a", "b", "", "c"}},
        {"q", "abc", {"abc"}},
        {"", "abc", {"", "a", "b", "c", ""}},
        {"(,)", "a,b", {"a", "b"}},
        {",", ",a,", {"", "a", ""}},
        {"x*", "axxb", {"", "a", "b", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSRe(c.pattern).split(c.text), c.expected)
            << c.pattern.toStdString() << " / " << c.text.toStdString();
}

TEST(JSRe, ReplaceAll) {
    EXPECT_EQ(JSRe("\\d").replaceAll("a1b22", "$1"), "a$1b$1$1");
    EXPECT_EQ(JSRe("\\d").replaceAll("a1b22", "\\"), "a\\b\\\\");
    EXPECT_EQ(JSRe("q").replaceAll("abc", "x"), "abc");
    EXPECT_EQ(JSRe("(\\w)(\\d)").replaceAll("a1 b2 c", [](const JSRe::Match& m) { return *m[2] + *m[1]; }),
              "1a 2b c");
    EXPECT_EQ(JSRe("(z)?x").replaceAll("xx", [](const JSRe::Match& m) { return m[1] ? "Z" : "-"; }), "--");
}

TEST(JSRe, SharedBetweenThreads) {
    static const JSRe words("\\b\\w+\\b");
    std::atomic<int> wrong = 0;
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([&] {
            for (int i = 0; i < 500; ++i)
                if (words.matches("one two three").size() != 3) ++wrong;
        }));
        threads.last()->start();
    }
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(JSText, PrefixLengthAndTrim) {
    EXPECT_EQ(jsLength(regexEmoji + "ab"), 4);
    EXPECT_EQ(jsPrefix(regexEmoji + "ab", 1), regexEmoji);
    EXPECT_EQ(jsPrefix(regexEmoji + "ab", 3), regexEmoji + "a");
    EXPECT_EQ(jsPrefix("abcde", 100), "abcde");
    EXPECT_EQ(jsPrefix("abcde", 2), "ab");
    EXPECT_EQ(jsPrefix("abcde", 0), "");
    EXPECT_EQ(jsTrimmed(" \n\t a b \r\n"), "a b");
}

TEST(JSRegex, FirstAllTest) {
    const JSRegex re("(zoom)|(meet)");
    const auto m = re.first("join zoom now");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 5);
    EXPECT_EQ(m->length, 4);
    ASSERT_EQ(m->groups.size(), 3);
    EXPECT_EQ(m->groups[1], "zoom");
    EXPECT_EQ(m->groups[2], std::nullopt);
    EXPECT_TRUE(re.all("nothing").isEmpty());
    EXPECT_FALSE(re.first("nothing"));
    EXPECT_FALSE(re.test("nothing"));
    EXPECT_EQ(re.all("meet zoom meet").size(), 3);
}

TEST(JSRegex, PositionsCountUtf16Units) {
    const auto m = JSRegex("\\d+").first(regexEmoji + " 42");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 3);
    EXPECT_EQ(m->length, 2);
}

TEST(JSRegex, OnlyTheIgnoreCaseFlag) {
    EXPECT_TRUE(JSRegex("zoom\\.us", "i").test("https://ZOOM.US/j/1"));
    EXPECT_FALSE(JSRegex("zoom\\.us").test("https://ZOOM.US/j/1"));
    // "m" is ignored: anchors keep to the whole text.
    EXPECT_FALSE(JSRegex("^b", "m").test("a\nb"));
    EXPECT_FALSE(JSRegex("a$").test("a\nb"));
    EXPECT_TRUE(JSRegex("b$").test("a\nb\n"));
}

TEST(JSRegex, ReplaceIsLiteral) {
    EXPECT_EQ(JSRegex("\\s+").replace("a  b\t\nc", " "), "a b c");
    EXPECT_EQ(JSRegex("\\d").replace("a1b2", ""), "ab");
    EXPECT_EQ(JSRegex("(\\d)").replace("a1", "$1"), "a$1");
}

TEST(JSRegexDeath, BadPatternStopsTheProcess) {
    EXPECT_DEATH(JSRegex("(unclosed"), "does not compile");
    EXPECT_DEATH(JSRe("[z-a]"), "does not compile");
}
