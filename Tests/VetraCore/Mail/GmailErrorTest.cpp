#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/Loopback.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(GmailError, KindsSentencesAndWhoConnectingCures) {
    using K = GmailFailureKind;
    const std::tuple<K, const char*, bool> table[] = {
        {K::no_client, "No Google client yet. Add one in Setup, then tap Connect.", false},
        {K::not_connected, "Gmail is not connected yet.", true},
        {K::consent_revoked, "Google access was withdrawn. Connect again to restore it.", true},
        {K::token_expired, "The Gmail session expired and could not be renewed. Connect again.", true},
        {K::offline, "No network, so Gmail could not be reached.", false},
        {K::rate_limited, "Gmail is rate limiting Pindle. Try again in a minute.", false},
        {K::forbidden,
         "Google refused the request. Check the Gmail API is enabled and the scopes were granted.", true},
        {K::server, "Gmail had a server error. Try again shortly.", false},
        {K::unknown, "Gmail could not be read.", false},
    };
    ASSERT_EQ(allGmailFailureKinds().size(), 9);
    for (qsizetype i = 0; i < 9; ++i) {
        const auto& [kind, text, cures] = table[i];
        EXPECT_EQ(allGmailFailureKinds()[i], kind);
        EXPECT_EQ(sentence(kind), QString::fromUtf8(text));
        EXPECT_EQ(GmailError(kind).canConnect(), cures) << text;
        EXPECT_EQ(parseGmailFailureKind(rawValue(kind)), kind);
    }
    EXPECT_EQ(parseGmailFailureKind("no-client"), std::nullopt);
}

TEST(GmailError, DescriptionCarriesTheDetailInParenthesesEvenWhenEmpty) {
    EXPECT_EQ(GmailError(GmailFailureKind::not_connected).description(), "Gmail is not connected yet.");
    EXPECT_EQ(GmailError(GmailFailureKind::not_connected, QString("the consent page was never finished"))
                  .description(),
              "Gmail is not connected yet. (the consent page was never finished)");
    EXPECT_EQ(GmailError(GmailFailureKind::unknown, QString("")).description(),
              "Gmail could not be read. ()");
    EXPECT_FALSE(GmailError(GmailFailureKind::server, QString("x"), 500) ==
                 GmailError(GmailFailureKind::server, QString("x"), 502));
    EXPECT_TRUE(GmailError(GmailFailureKind::server, QString("x"), 500) ==
                GmailError(GmailFailureKind::server, QString("x"), 500));
}

namespace {
QByteArray get(const QByteArray& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }
QByteArray bodyOf(const QByteArray& response) { return response.mid(response.indexOf("\r\n\r\n") + 4); }
} // namespace

TEST(Loopback, OnlyTheCallbackWithTheSignInsStateEndsTheWait) {
    struct Case {
        const char* name;
        QByteArray request;
        int status; // 0: closed without a reply
        const char* page;
        bool ends;
    };
    const Case cases[] = {
        {"code", get("/callback?state=S1&code=4%2F0Ab%20c"), 200,
         "Pindle is connected. You can close this tab.", true},
        {"site icon", get("/favicon.ico"), 404, "not found", false},
        {"wrong state", get("/callback?state=S2&code=x"), 400,
         "State mismatch. Nothing was authorised. You can close this tab.", false},
        {"no state", get("/callback?code=x"), 400,
         "State mismatch. Nothing was authorised. You can close this tab.", false},
        {"refused", get("/callback?state=S1&error=access_denied"), 400,
         "Google returned: you declined the consent screen. You can close this tab.", true},
        {"other error, escaped on the page", get("/callback?state=S1&error=%3Cb%3Ebad"), 400,
         "Google returned: &lt;b&gt;bad. You can close this tab.", true},
        {"empty code", get("/callback?state=S1&code="), 400, "No authorisation code. You can close this tab.",
         true},
        {"no request line", QByteArray(), 0, "", false},
        {"not UTF-8", QByteArray("GET /callback?state=S1&code=\xff\xfe HTTP/1.1\r\n\r\n"), 0, "", false},
    };
    for (const Case& c : cases) {
        const auto handled = Loopback::handle(c.request, "S1");
        if (c.status == 0) {
            EXPECT_TRUE(handled.response.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(handled.response.startsWith("HTTP/1.1 " + QByteArray::number(c.status) + ' '))
                << c.name;
            EXPECT_TRUE(bodyOf(handled.response).contains(c.page))
                << c.name << ": " << handled.response.constData();
        }
        EXPECT_EQ(handled.verdict.has_value(), c.ends) << c.name;
    }
    const auto ok = Loopback::handle(get("/callback?state=S1&code=4%2F0Ab%20c&state=S1"), "S1");
    EXPECT_EQ(std::get<QString>(*ok.verdict), "4/0Ab c");
    const auto other = Loopback::handle(get("/callback?state=S1&error=server_error"), "S1");
    EXPECT_EQ(std::get<GmailError>(*other.verdict),
              GmailError(GmailFailureKind::unknown, QString("oauth error: server_error")));
}

TEST(Loopback, ReplyHeadersAreExact) {
    EXPECT_EQ(
        Loopback::reply(404, "not found", false),
        "HTTP/1.1 404 Not Found\r\ncontent-type: text/plain\r\ncontent-length: 9\r\nconnection: close\r\n\r\n"
        "not found");
    const QByteArray page = Loopback::reply(200, "Hi", true);
    EXPECT_TRUE(
        page.startsWith("HTTP/1.1 200 OK\r\ncontent-type: text/html; charset=utf-8\r\ncontent-length: "));
    EXPECT_TRUE(page.endsWith("<p>Hi</p>"));
    EXPECT_TRUE(Loopback::reply(500, "x", false).startsWith("HTTP/1.1 500 Bad Request\r\n"));
}
