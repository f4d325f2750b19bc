#include "VetraCore/Support/JSONString.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(JSONStringTest, EscapesTable) {
    struct Case {
        std::string_view in;
        bool escapeSlashes;
        std::string_view out;
    };
    const Case cases[] = {
        {"", false, R"("")"},
        {"plain text", false, R"("plain text")"},
        {"say \"hi\" \\ now", false, R"("say \"hi\" \\ now")"},
        {"a\nb\rc\td\be\ff", false, R"("a\nb\rc\td\be\ff")"},
        {std::string_view("\x00\x01\x1f\x7f", 4), false, "\"\\u0000\\u0001\\u001f\x7f\""},
        {"a/b", false, R"("a/b")"},
        {"a/b", true, R"("a\/b")"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", true, "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        appendJSONString(out, c.in, c.escapeSlashes);
        EXPECT_EQ(out, "x" + std::string(c.out)) << c.in;
    }
}
