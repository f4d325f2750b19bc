#include "VetraCore/Support/JSONValue.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

using vetra::JSONArray;
using vetra::JSONObject;
using vetra::JSONValue;
using vetra::JSONWriteOptions;
using Kind = vetra::JSONValue::Kind;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

QByteArray compact(const JSONValue& v) { return v.write().value_or("<failed>"); }

// --- parsing --------------------------------------------------------------------------

struct ParseCase {
    const char* text;
    std::optional<JSONValue> expected; // nullopt: the text must be rejected
};

class JSONParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JSONParse, ReadsOneValueOrRejectsTheText) {
    const auto& c = GetParam();
    auto parsed = JSONValue::parse(QByteArray(c.text));
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
        EXPECT_EQ(parsed->kind(), c.expected->kind()) << c.text;
        EXPECT_EQ(*parsed, *c.expected) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONParse,
    ::testing::Values(
        ParseCase{"1", JSONValue(1)}, ParseCase{"\"1\"", JSONValue("1")}, ParseCase{"true", JSONValue(true)},
        ParseCase{"null", JSONValue()}, ParseCase{" -2.5e1 ", JSONValue(-25.0)},
        ParseCase{"[1,\"a\",null]", JSONValue::array({1, "a", nullptr})},
        ParseCase{"{\"b\":{\"c\":[]},\"a\":false}",
                  JSONValue::object({{"a", false}, {"b", JSONValue::object({{"c", JSONArray()}})}})},
        ParseCase{"\"a\\/b\\u00e9\"", JSONValue(QStringLiteral("a/b\u00e9"))},
        // Large integers keep the precision of a double rather than failing or wrapping.
        ParseCase{"12345678901234567890", JSONValue(12345678901234567890.0)},
        ParseCase{"9007199254740993", JSONValue(9007199254740992.0)},
        // Rejected: garbage after the value, two values, nothing, broken text, overflow.
        ParseCase{"1 x", std::nullopt}, ParseCase{"{} {}", std::nullopt}, ParseCase{"1,2", std::nullopt},
        ParseCase{"[1]]", std::nullopt}, ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt},
        ParseCase{"{\"a\":}", std::nullopt}, ParseCase{"nul", std::nullopt}, ParseCase{"'a'", std::nullopt},
        ParseCase{"1e400", std::nullopt}, ParseCase{"[NaN]", std::nullopt},
        // Strict JSON only: no bare fractions, raw control characters, unknown escapes,
        // lone surrogates, leading zeros or trailing commas.
        ParseCase{".5", std::nullopt}, ParseCase{"1.", std::nullopt}, ParseCase{"01", std::nullopt},
        ParseCase{"+1", std::nullopt}, ParseCase{"-", std::nullopt}, ParseCase{"1e", std::nullopt},
        ParseCase{"\"a\tb\"", std::nullopt}, ParseCase{"\"\\x\"", std::nullopt},
        ParseCase{"\"\\ud800\"", std::nullopt}, ParseCase{"\"\\udc00\\ud800\"", std::nullopt},
        ParseCase{"[1,]", std::nullopt}, ParseCase{"{\"a\":1,}", std::nullopt},
        ParseCase{"\"abc", std::nullopt},
        ParseCase{"\"\\ud83d\\ude00\"", JSONValue(QStringLiteral("\U0001F600"))},
        ParseCase{" {\"a\" : [ -0.5e-3 , true ] }\r\n",
                  JSONValue::object({{"a", JSONValue::array({-0.0005, true})}})}));

TEST(JSONValue, ParseKeepsTheNumberCaseForIntegersAndTheTextCaseForDigits) {
    EXPECT_EQ(JSONValue::parse(QByteArray("1"))->kind(), Kind::Number);
    EXPECT_EQ(JSONValue::parse(QByteArray("\"1\""))->kind(), Kind::String);
    EXPECT_NE(*JSONValue::parse(QByteArray("1")), *JSONValue::parse(QByteArray("\"1\"")));
}

// --- writing --------------------------------------------------------------------------

struct WriteCase {
    JSONValue value;
    const char* compact;
};

class JSONWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(JSONWrite, WritesCompactTextThatReadsBack) {
    const auto& c = GetParam();
    auto text = c.value.write();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QByteArray(c.compact));
    auto back = JSONValue::parse(*text);
    ASSERT_TRUE(back) << c.compact;
    EXPECT_EQ(*back, c.value) << c.compact;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONWrite,
    ::testing::Values(WriteCase{3, "3"}, WriteCase{3.5, "3.5"}, WriteCase{-12.0, "-12"}, WriteCase{-0.0, "0"},
                      WriteCase{8999999999999999.0, "8999999999999999"},
                      WriteCase{-8999999999999999.0, "-8999999999999999"}, WriteCase{9e15, "9e+15"},
                      WriteCase{-9e15, "-9e+15"}, WriteCase{1e20, "1e+20"}, WriteCase{0.1, "0.1"},
                      WriteCase{1e-7, "1e-07"}, WriteCase{true, "true"}, WriteCase{JSONValue(), "null"},
                      WriteCase{"a/b\"c\\\n\x01", "\"a/b\\\"c\\\\\\n\\u0001\""},
                      WriteCase{JSONValue::object({{"b", 1}, {"a", JSONValue::object({{"z", 1}, {"y", 2}})}}),
                                "{\"a\":{\"y\":2,\"z\":1},\"b\":1}"},
                      WriteCase{JSONValue::array({JSONArray(), JSONObject(), "x"}), "[[],{},\"x\"]"}));

TEST(JSONValue, StoreFormIsPrettySortedWithEscapedSlashesAndNoTrailingLineBreak) {
    const JSONValue v = JSONValue::object(
        {{"zeta", "a/b"}, {"alpha", JSONValue::array({1, JSONValue::object({{"y", nullptr}, {"x", 2.5}})})}});
    const QByteArray expected = "{\n"
                                "  \"alpha\" : [\n"
                                "    1,\n"
                                "    {\n"
                                "      \"x\" : 2.5,\n"
                                "      \"y\" : null\n"
                                "    }\n"
                                "  ],\n"
                                "  \"zeta\" : \"a\\/b\"\n"
                                "}";
    EXPECT_EQ(v.write(JSONWriteOptions::store()).value(), expected);
    EXPECT_EQ(*JSONValue::parse(expected), v);
}

// A byte order mark in a text, where Qt's reader would drop a raw one that opens a string,
// is written as its escape: every text reads back as it was, as a value and as a key.
TEST(JSONValue, ATextWithAByteOrderMarkReadsBackWhole) {
    const QChar mark(0xFEFF);
    const QString texts[] = {mark + QStringLiteral("note"), QString(mark),
                             QStringLiteral("a") + mark + QStringLiteral("b"), QString(mark) + mark + QChar(0xFFFA),
                             QStringLiteral("note") + mark};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toUtf8().toHex(' ').toStdString());
        const JSONValue value(JSONObject{{text, JSONValue(text)}, {QStringLiteral("b"), JSONValue(QStringLiteral("y"))}});
        for (const JSONWriteOptions& options : {JSONWriteOptions::store(), JSONWriteOptions()}) {
            const auto written = value.write(options);
            ASSERT_TRUE(written);
            EXPECT_FALSE(written->contains("\xEF\xBB\xBF")) << written->constData();
            const auto again = JSONValue::parse(*written);
            ASSERT_TRUE(again) << written->constData();
            EXPECT_EQ(*again, value) << written->constData();
            ASSERT_TRUE(again->object());
            EXPECT_TRUE(again->object()->contains(text));
        }
    }
}

TEST(JSONValue, NonFiniteNumbersAnywhereMakeWritingFail) {
    for (double bad : {kInf, -kInf, kNaN}) {
        EXPECT_FALSE(JSONValue(bad).write());
        EXPECT_FALSE(JSONValue::array({1, bad}).write());
        EXPECT_FALSE(
            JSONValue::object({{"a", JSONValue::object({{"b", bad}})}}).write(JSONWriteOptions::store()));
        EXPECT_FALSE(JSONValue(bad).isFinite());
    }
}

// --- accessors ------------------------------------------------------------------------

TEST(JSONValue, EachAccessorAnswersOnlyForItsOwnCase) {
    const QList<JSONValue> values = {true,   1, "s", JSONValue::array({1}), JSONValue::object({{"a", 1}}),
                                     nullptr};
    for (int i = 0; i < values.size(); ++i) {
        const auto& v = values[i];
        EXPECT_EQ(static_cast<int>(v.kind()), i);
        EXPECT_EQ(v.boolValue().has_value(), i == 0);
        EXPECT_EQ(v.number().has_value(), i == 1);
        EXPECT_EQ(v.string().has_value(), i == 2);
        EXPECT_EQ(v.array().has_value(), i == 3);
        EXPECT_EQ(v.object().has_value(), i == 4);
        EXPECT_EQ(v.isNull(), i == 5);
        EXPECT_EQ(v.items().size(), i == 3 ? 1 : 0);
        EXPECT_EQ(v.members().size(), i == 4 ? 1 : 0);
    }
}

TEST(JSONValue, SubscriptIsAbsentOutsideObjectsAndNullForANullMember) {
    const JSONValue obj = JSONValue::object({{"n", nullptr}, {"a", 1}});
    ASSERT_TRUE(obj["n"]);
    EXPECT_TRUE(obj["n"]->isNull());
    EXPECT_EQ(obj["a"], JSONValue(1));
    EXPECT_FALSE(obj["missing"]);
    EXPECT_FALSE(obj["missing"].value_or(JSONValue(false)).isNull());
    EXPECT_FALSE(JSONValue::array({1})["0"]);
    EXPECT_FALSE(JSONValue("text")["text"]);
    EXPECT_FALSE(JSONValue()["a"]);
}

TEST(JSONValue, CopiesAreIndependent) {
    JSONObject members{{"a", 1}};
    JSONValue original(members);
    JSONValue copy = original;
    members.insert("b", 2);
    auto changed = copy.object().value();
    changed.insert("c", 3);
    copy = changed;
    EXPECT_EQ(original, JSONValue::object({{"a", 1}}));
    EXPECT_EQ(copy, JSONValue::object({{"a", 1}, {"c", 3}}));
}

// --- looseString ----------------------------------------------------------------------

struct LooseCase {
    JSONValue value;
    const char* text;
};

class JSONLoose : public ::testing::TestWithParam<LooseCase> {};

TEST_P(JSONLoose, GivesTheDisplayText) {
    EXPECT_EQ(GetParam().value.looseString(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONLoose,
    ::testing::Values(LooseCase{12.0, "12"}, LooseCase{42, "42"}, LooseCase{-7, "-7"}, LooseCase{-0.0, "0"},
                      LooseCase{999999999999999.0, "999999999999999"}, LooseCase{1e15, "1e+15"},
                      LooseCase{-1e15, "-1e+15"}, LooseCase{9e15, "9e+15"}, LooseCase{0.5, "0.5"},
                      LooseCase{2.25, "2.25"}, LooseCase{kInf, "inf"}, LooseCase{-kInf, "-inf"},
                      LooseCase{kNaN, "nan"}, LooseCase{true, "true"}, LooseCase{false, "false"},
                      LooseCase{"héllo", "héllo"}, LooseCase{JSONValue(), ""},
                      LooseCase{JSONValue::array({1}), ""}, LooseCase{JSONValue::object({{"a", 1}}), ""}));

// --- equality and hashing -------------------------------------------------------------

struct EqualityCase {
    JSONValue a;
    JSONValue b;
    bool equal;
};

class JSONEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(JSONEquality, ComparesAndHashesConsistently) {
    const auto& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    if (c.equal) {
        EXPECT_EQ(qHash(c.a), qHash(c.b));
    }
}

const QString kPrecomposed = QStringLiteral("caf\u00e9");
const QString kDecomposed = QStringLiteral("cafe\u0301");

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONEquality,
    ::testing::Values(
        EqualityCase{0.0, -0.0, true}, EqualityCase{kNaN, kNaN, false}, EqualityCase{1, true, false},
        EqualityCase{"1", 1, false}, EqualityCase{JSONValue(), false, false},
        EqualityCase{JSONValue::array({}), JSONValue::object({}), false},
        EqualityCase{kPrecomposed, kDecomposed, true}, EqualityCase{"cafe", kDecomposed, false},
        EqualityCase{JSONValue::object({{"a", 1}, {"b", 2}}), JSONValue::object({{"b", 2}, {"a", 1}}), true},
        EqualityCase{JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 1}, {"b", nullptr}}), false},
        EqualityCase{JSONValue::object({{kPrecomposed, 1}}), JSONValue::object({{kDecomposed, 1}}), true},
        EqualityCase{JSONValue::object({{kPrecomposed, 1}}), JSONValue::object({{kDecomposed, 2}}), false},
        EqualityCase{JSONValue::array({1, 2}), JSONValue::array({2, 1}), false},
        EqualityCase{JSONValue::array({-0.0, kDecomposed}), JSONValue::array({0, kPrecomposed}), true}));

TEST(JSONValue, SubscriptMatchesKeysByCanonicalEquivalence) {
    const JSONValue obj = JSONValue::object({{kDecomposed, 1}});
    EXPECT_EQ(obj[kPrecomposed], JSONValue(1));
    EXPECT_FALSE(obj["cafe"]);
}

TEST(JSONValue, EqualValuesCollapseInAHashSet) {
    QSet<JSONValue> set;
    set.insert(JSONValue::object({{"a", 0.0}, {"b", kPrecomposed}}));
    set.insert(JSONValue::object({{"b", kDecomposed}, {"a", -0.0}}));
    set.insert(JSONValue::array({1}));
    EXPECT_EQ(set.size(), 2);
}

// --- typed records --------------------------------------------------------------------

struct Point {
    double x = 0;
    int y = 0;
    std::optional<QString> label;
    QList<QString> tags;
    bool operator==(const Point&) const = default;
};

} // namespace

template <> struct vetra::JSONCodec<Point> {
    static JSONValue encode(const Point& p) {
        return JSONObjectBuilder()
            .set("x", p.x)
            .set("y", p.y)
            .set("label", p.label)
            .set("tags", p.tags)
            .build();
    }
    static std::optional<Point> decode(const JSONValue& v) {
        JSONFields in(v);
        Point p;
        in.required("x", p.x);
        in.required("y", p.y);
        in.optional("label", p.label);
        in.withDefault("tags", p.tags);
        return in.finish(p);
    }
};

namespace {

TEST(JSONCodec, RecordsRoundTrip) {
    const Point p{1.5, -3, QStringLiteral("a/b"), {"t"}};
    auto json = vetra::toJSON(p);
    ASSERT_TRUE(json);
    EXPECT_EQ(compact(*json), QByteArray(R"({"label":"a/b","tags":["t"],"x":1.5,"y":-3})"));
    EXPECT_EQ(vetra::fromJSON<Point>(*json), p);
}

struct DecodeCase {
    const char* text;
    bool fits;
};

class JSONRecordDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JSONRecordDecode, MissingOrMistypedMembersGiveAbsent) {
    auto json = JSONValue::parse(QByteArray(GetParam().text));
    ASSERT_TRUE(json) << GetParam().text;
    EXPECT_EQ(vetra::fromJSON<Point>(*json).has_value(), GetParam().fits) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, JSONRecordDecode,
                         ::testing::Values(DecodeCase{R"({"x":1,"y":2})", true},
                                           DecodeCase{R"({"x":1,"y":2,"label":null,"extra":[]})", true},
                                           DecodeCase{R"({"x":"1","y":2})", false}, // text into a number
                                           DecodeCase{R"({"y":2})", false},         // required member missing
                                           DecodeCase{R"({"x":1,"y":2.5})", false}, // fraction into an int
                                           DecodeCase{R"({"x":1,"y":1e300})", false},
                                           DecodeCase{R"({"x":1,"y":2,"label":5})", false},
                                           DecodeCase{R"({"x":1,"y":2,"tags":[1]})", false},
                                           DecodeCase{R"([1,2])", false}, DecodeCase{R"(null)", false}));

TEST(JSONCodec, NonFiniteNumbersCannotBeEncoded) {
    EXPECT_FALSE(vetra::toJSON(Point{kNaN, 1, {}, {}}));
    EXPECT_FALSE(vetra::toJSON(kInf));
    EXPECT_FALSE(vetra::fromJSON<double>(JSONValue(kInf)));
}

TEST(JSONCodec, IntegersDecodeOnlyFromWholeNumbersInRange) {
    EXPECT_EQ(vetra::fromJSON<int>(JSONValue(7.0)), 7);
    EXPECT_FALSE(vetra::fromJSON<int>(JSONValue(7.5)));
    EXPECT_FALSE(vetra::fromJSON<int>(JSONValue(3e9)));
    EXPECT_FALSE(vetra::fromJSON<unsigned>(JSONValue(-1)));
    EXPECT_EQ(vetra::fromJSON<qint64>(JSONValue(-9007199254740992.0)), -9007199254740992LL);
    EXPECT_FALSE(vetra::fromJSON<qint64>(JSONValue(9223372036854775808.0)));
    EXPECT_FALSE(vetra::fromJSON<bool>(JSONValue(1)));
}

TEST(JSONCodec, BytesTravelAsStandardBase64) {
    const QByteArray bytes("\x00\xff\x10?", 4);
    EXPECT_EQ(vetra::toJSON(bytes), JSONValue("AP8QPw=="));
    EXPECT_EQ(vetra::fromJSON<QByteArray>(JSONValue("AP8QPw==")), bytes);
    EXPECT_FALSE(vetra::fromJSON<QByteArray>(JSONValue("not base64!")));
}

} // namespace

namespace {

TEST(JSONValue, NestingBeyondTheReaderLimitIsRejectedWithoutCrashing) {
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_FALSE(JSONValue::parse(deep));
    const QByteArray fine = QByteArray(500, '[') + QByteArray(500, ']');
    EXPECT_TRUE(JSONValue::parse(fine));
}

} // namespace
