#include "VetraCore/Sessions/RowJSON.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(RowJSONTest, AcceptsAndRejectsLikeAStrictParser) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"a":1})", true},
        {" {\"a\" : [1, -2.5e+3, true, false, null, \"x\"]} \r", true},
        {"[]", true},
        {"\"just text\"", true},
        {"0", true},
        {R"({"a":1)", false},   // half-written
        {R"({"a":1}})", false}, // trailing garbage
        {R"({"a":01})", false}, // leading zero
        {R"({"a":1.})", false},
        {R"({"a":.5})", false},
        {R"({"a":"x\q"})", false}, // bad escape
        {R"({"a":"\u12G4"})", false},
        {"{\"a\":\"tab\there\"}", false}, // raw control byte
        {R"({a:1})", false},
        {R"({"a":1,})", false},
        {R"([1,,2])", false},
        {R"(tru)", false},
        {"", false},
        {"   ", false},
        {"garbage", false},
    };
    RowDoc doc;
    for (const Case& c : cases) {
        EXPECT_EQ(doc.parse(QByteArray(c.text)), c.ok) << c.text;
    }
}

TEST(RowJSONTest, RejectsDeepNesting) {
    RowDoc doc;
    EXPECT_FALSE(doc.parse(QByteArray(100000, '[') + QByteArray(100000, ']')));
    EXPECT_TRUE(doc.parse(QByteArray(100, '[') + QByteArray(100, ']')));
}

TEST(RowJSONTest, ReadsMembersAndDecodesEscapes) {
    RowDoc doc;
    ASSERT_TRUE(doc.parse(QByteArray(
        R"({"type":"assistant","n":12,"big":1e400,"s":"a\"b\\c\/d\n\u00e9\ud83d\ude00","arr":[{"k":1},2,"x"],)"
        R"("dup":1,"dup":2,"e\u0078":"escaped key","empty":""})")));
    const RowValue root = doc.root();
    EXPECT_TRUE(root["type"].is("assistant"));
    EXPECT_TRUE(root["type"].startsWith("assist"));
    EXPECT_EQ(root["n"].num(), 12.0);
    EXPECT_FALSE(root["big"].num()); // beyond a double
    EXPECT_EQ(root["s"].string(), QString::fromUtf8("a\"b\\c/d\n\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(root["arr"].size(), 3);
    EXPECT_EQ(root["arr"].at(0)["k"].num(), 1.0);
    EXPECT_TRUE(root["arr"].at(2).is("x"));
    EXPECT_FALSE(root["arr"].at(3).exists());
    EXPECT_EQ(root["dup"].num(), 2.0);
    EXPECT_TRUE(root["ex"].is("escaped key"));
    EXPECT_FALSE(root["missing"].exists());
    EXPECT_FALSE(root["n"]["x"].exists());
    EXPECT_EQ(root["empty"].str(), QString(""));
    EXPECT_FALSE(root["empty"].nonEmptyStr());
    EXPECT_EQ(root.keys(), (QList<QString>{"type", "n", "big", "s", "arr", "dup", "dup", "ex", "empty"}));
    EXPECT_EQ(root["arr"].plainText(), R"([{"k":1},2,"x"])");
    EXPECT_EQ(root["n"].plainText(), "12");
    int seen = 0;
    for (RowValue v : root["arr"]) {
        (void)v;
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}
