#include "VetraCore/Mail/MailMime.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(MailMime, Charsets) {
    EXPECT_EQ(MailMime::charsetOf("text/plain; charset=\"ISO-8859-1\"; format=flowed"), "iso-8859-1");
    EXPECT_EQ(MailMime::charsetOf("text/plain"), "");
    EXPECT_EQ(MailMime::decodeBytes("\xE9t\xE9", "latin1"), QString::fromUtf8("été"));
    EXPECT_EQ(MailMime::decodeBytes("\x80", "windows-1252"), QString::fromUtf8("€"));
    EXPECT_EQ(MailMime::decodeBytes("\xC3\xA9", "no-such-charset"), QString::fromUtf8("é"));
    EXPECT_EQ(MailMime::decodeBytes("\xD0\x9F\xD1\x80", "utf-8"), QString::fromUtf8("Пр"));
}

TEST(MailMime, EncodedWords) {
    const std::pair<QString, QString> cases[] = {
        {"=?UTF-8?B?w6l0w6k=?=", QString::fromUtf8("été")},
        {"=?iso-8859-1?q?caf=E9_cr=E8me?=", QString::fromUtf8("café crème")},
        {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
        {"x =?UTF-8?Q?a?= y", "x a y"},
        {"=?UTF-8*en?Q?hi?=", "hi"},
        {"=?UTF-8?B?!!!?=", "=?UTF-8?B?!!!?="},
        {"plain text", "plain text"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MailMime::decodeWords(in), out) << in.toStdString();
}

TEST(MailMime, HeaderValues) {
    EXPECT_EQ(MailMime::singleLine("a\r\n\r\nb\nc\rd"), "a b c d");
    EXPECT_EQ(MailMime::headerValue("Plain ASCII", 9), "Plain ASCII");
    const QString encoded = MailMime::headerValue(QString::fromUtf8("Grüße"), 9);
    EXPECT_TRUE(encoded.startsWith("=?UTF-8?B?"));
    EXPECT_EQ(MailMime::decodeWords(encoded), QString::fromUtf8("Grüße"));
}

TEST(MailMime, AddressAndMessageIdShapes) {
    const std::pair<QString, bool> addresses[] = {{"a@b.example", true},
                                                  {"first.last+tag@sub.b.example", true},
                                                  {"o'neil@x.example", true},
                                                  {"a@localhost", true},
                                                  {"", false},
                                                  {"a", false},
                                                  {"@b.example", false},
                                                  {"a@", false},
                                                  {"a@@b", false},
                                                  {"a b@c.example", false},
                                                  {"<a@b.example>", false},
                                                  {"a@b.example\r\n", false},
                                                  {"a..b@c.example", false},
                                                  {"a.@c.example", false},
                                                  {"a@b_c.example", false},
                                                  {"a@-b.example", false},
                                                  {QString::fromUtf8("é@b.example"), false},
                                                  {QString(65, 'a') + "@b.example", false}};
    for (const auto& [text, ok] : addresses)
        EXPECT_EQ(MailMime::isAddrSpec(text), ok) << text.toStdString();
    EXPECT_TRUE(MailMime::isMessageIdBody("CAF3w9+x=y@mail.example"));
    EXPECT_FALSE(MailMime::isMessageIdBody("no-at-sign"));
    EXPECT_FALSE(MailMime::isMessageIdBody("a b@x"));
    EXPECT_FALSE(MailMime::isMessageIdBody("a>@x"));
}
