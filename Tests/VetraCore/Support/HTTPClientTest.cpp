#include "VetraCore/Support/HTTPClient.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(HTTPRequest, JsonSetsContentTypeAndCompactBody) {
    const auto r = HTTPRequest::json("POST", "https://example.test/v1",
                                     {{"content-type", "text/plain"}, {"Authorization", "Bearer x"}},
                                     JSONValue::object({{"b", 1}, {"a", "x/y"}}), 20);
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(r.headers.value("Authorization"), "Bearer x");
    EXPECT_EQ(r.headers.size(), 2);
    ASSERT_TRUE(r.body);
    EXPECT_EQ(*r.body, R"({"a":"x/y","b":1})");
    EXPECT_EQ(r.bodyJSON(), JSONValue::object({{"a", "x/y"}, {"b", 1}}));
    EXPECT_EQ(r.bodyText(), R"({"a":"x/y","b":1})");
    EXPECT_EQ(r.timeout, 20);
}

TEST(HTTPRequest, UnencodableJsonGivesNoBody) {
    const auto r = HTTPRequest::json("POST", "https://example.test", {}, JSONValue(std::nan("")), 8);
    EXPECT_FALSE(r.body);
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(r.bodyText(), "");
    EXPECT_FALSE(r.bodyJSON());
}

TEST(HTTPRequest, BodyReaders) {
    HTTPRequest r{"POST", "u", {}, QByteArray("\xff\xfe"), 8};
    EXPECT_EQ(r.bodyText(), "");
    EXPECT_FALSE(r.bodyJSON());
    r.body = QByteArray("[1,2]");
    EXPECT_EQ(r.bodyJSON(), JSONValue::array({1, 2}));
    EXPECT_EQ(r, (HTTPRequest{"POST", "u", {}, QByteArray("[1,2]"), 8}));
    EXPECT_NE(r, (HTTPRequest{"POST", "u", {}, QByteArray("[1,2]"), 9}));
}

TEST(HTTPResponse, ReadersAndHeaders) {
    const auto r = HTTPResponse::withText(404, "missing", {{"Content-Type", "text/plain"}});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.text(), "missing");
    EXPECT_FALSE(r.json());
    for (const char* name : {"content-type", "CONTENT-TYPE", "Content-Type"})
        EXPECT_EQ(r.header(name), "text/plain") << name;
    EXPECT_EQ(r.header("content-length"), std::nullopt);

    const auto j = HTTPResponse::withJSON(200, JSONValue::object({{"ok", true}}));
    EXPECT_TRUE(j.ok());
    EXPECT_EQ(j.json(), JSONValue::object({{"ok", true}}));
    EXPECT_EQ(HTTPResponse::withJSON(200, JSONValue(INFINITY)).body, "");
    EXPECT_EQ((HTTPResponse{200, QByteArray("\xc3\x28"), {}}).text(), "");
    EXPECT_FALSE((HTTPResponse{199, {}, {}}).ok());
    EXPECT_TRUE((HTTPResponse{299, {}, {}}).ok());
    EXPECT_FALSE((HTTPResponse{300, {}, {}}).ok());
}

TEST(HTTPTransportError, CarriesMessageAndCode) {
    const HTTPTransportError e("Bad URL: ", std::nullopt);
    EXPECT_EQ(e.message(), "Bad URL: ");
    EXPECT_STREQ(e.what(), "Bad URL: ");
    EXPECT_FALSE(e.code());
    EXPECT_EQ(HTTPTransportError("timed out", "4").code(), "4");
}
