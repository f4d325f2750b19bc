#include "VetraCore/Approve/PlainJSON.h"

#include <gmock/gmock.h>

using vetra::PlainJSON;

namespace {

std::string compact(const PlainJSON& v) { return v.write({}); }

TEST(PlainJSON, NumbersKeepTheirTextThroughAReadAndWrite) {
    const auto v =
        PlainJSON::parse(R"({"big":9007199254740993,"neg":-0.50,"exp":1E+400,"i64":-9223372036854775808})");
    ASSERT_TRUE(v);
    EXPECT_EQ(compact(*v), R"({"big":9007199254740993,"neg":-0.50,"exp":1E+400,"i64":-9223372036854775808})");
}

TEST(PlainJSON, RejectsWhatIsNotOneJsonText) {
    const char* bad[] = {"",       "{",           "[1,]",    "{\"a\":1,}",    "01",    "1.",      "-",
                         "tru",    "\"a\" \"b\"", "{'a':1}", "\"tab\there\"", "[1] x", "\"\\x\"", "nan",
                         "\xff\"", "\"\xc0\xaf\""};
    for (const char* text : bad)
        EXPECT_FALSE(PlainJSON::parse(text)) << text;
    std::string deep(600, '[');
    deep += std::string(600, ']');
    EXPECT_FALSE(PlainJSON::parse(deep));
}

TEST(PlainJSON, DecodesEscapesAndSurrogates) {
    const auto v = PlainJSON::parse(R"(["a\/b\n\u00e9\ud83d\ude00", "\ud800x"])");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->items()[0].text(), "a/b\n\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(v->items()[1].text(), "\xef\xbf\xbdx"); // a lone half becomes U+FFFD
}

TEST(PlainJSON, WritesSortedPrettyTextWithSlashesAsChosen) {
    auto v = PlainJSON::parse(R"({"b":[1,{}],"a":"x/y","c":{"z":null,"y":true}})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->write({.pretty = true, .sortKeys = true, .escapeSlashes = false}),
              "{\n  \"a\": \"x/y\",\n  \"b\": [\n    1,\n    {}\n  ],\n  \"c\": {\n    \"y\": true,\n"
              "    \"z\": null\n  }\n}");
    EXPECT_EQ(v->write({.pretty = false, .sortKeys = false, .escapeSlashes = true}),
              R"({"b":[1,{}],"a":"x\/y","c":{"z":null,"y":true}})");
    EXPECT_EQ(compact(PlainJSON::string(std::string("\x01q\"\\", 4))), R"("\u0001q\"\\")");
}

TEST(PlainJSON, ObjectMembersCanBeSetFoundAndRemoved) {
    PlainJSON o = PlainJSON::object();
    o.set("a", PlainJSON::integer(1));
    o.set("b", PlainJSON::boolean(false));
    o.set("a", PlainJSON::string("x"));
    ASSERT_NE(o.find("a"), nullptr);
    EXPECT_EQ(o.find("a")->text(), "x");
    EXPECT_TRUE(o.remove("a"));
    EXPECT_FALSE(o.remove("a"));
    EXPECT_EQ(compact(o), R"({"b":false})");
    // Repeated keys keep the last value; key order does not matter for equality.
    EXPECT_EQ(*PlainJSON::parse(R"({"a":1,"a":2,"b":3})"), *PlainJSON::parse(R"({"b":3,"a":2})"));
}

TEST(PlainJSON, LargeObjectsKeepOrderAndTheLastOfRepeatedKeys) {
    // 200,000 keys, then every 1,000th key again with a new value: repeats keep the place of
    // the first mention and take the last value, across the switch from scan to hash set.
    constexpr int keys = 200000;
    std::string text = "{\"small\":{\"a\":1,\"b\":2,\"a\":3}";
    for (int i = 0; i < keys; ++i)
        text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    for (int i = 0; i < keys; i += 1000)
        text += ",\"k" + std::to_string(i) + "\":\"again\"";
    text += "}";
    const auto v = PlainJSON::parse(text);
    ASSERT_TRUE(v);
    const auto& members = v->members();
    ASSERT_EQ(members.size(), std::size_t(keys) + 1);
    EXPECT_EQ(compact(members[0].value), R"({"a":3,"b":2})");
    for (int i = 0; i < keys; ++i) {
        const auto& m = members[std::size_t(i) + 1];
        ASSERT_EQ(m.key, "k" + std::to_string(i));
        ASSERT_EQ(compact(m.value), i % 1000 == 0 ? R"("again")" : std::to_string(i)) << m.key;
    }
}

TEST(PlainJSON, Int32OnlyForExactWholeNumbersInRange) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> want;
    };
    const Case cases[] = {{"42", 42},
                          {"-7", -7},
                          {"4.0", 4},
                          {"1e3", 1000},
                          {"4.5", std::nullopt},
                          {"2147483648", std::nullopt},
                          {"-2147483648", INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(PlainJSON::parse(c.text)->int32(), c.want) << c.text;
    EXPECT_FALSE(PlainJSON::string("1").int32());
}

} // namespace
