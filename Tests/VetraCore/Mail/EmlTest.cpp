#include "VetraCore/Mail/Eml.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Clock.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace vetra;
using namespace vetra::test;

namespace {

QString fixture(const QString& name) {
    QFile f(testSourceDir() + "/VetraCore/Mail/Eml/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

double utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return double((Clock::daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1000);
}

} // namespace

TEST(Eml, AlternativePrefersPlainAndReadsHeaders) {
    const MailMessage m = Eml::message(fixture("alternative.eml"), "alt");
    EXPECT_EQ(m.body, QString::fromUtf8("The plain version, café included."));
    EXPECT_EQ(m.subject, "Quarterly report");
    EXPECT_EQ(m.from, (MailAddress{QString("Menon, Ira"), "ira.menon@lumen.example"}));
    ASSERT_EQ(m.to.size(), 2);
    EXPECT_EQ(m.to[0], (MailAddress{std::nullopt, "arjun@northbeam.example"}));
    EXPECT_EQ(m.to[1], (MailAddress{QString("Das, Rohan"), "rohan@northbeam.example"}));
    EXPECT_EQ(m.date, "2026-09-15T04:00:00.000Z");
    EXPECT_EQ(m.threadId, "alt-1@lumen.example");
    EXPECT_EQ(m.threadSize, 1);
    EXPECT_EQ(m.labels, QStringList({"INBOX", "UNREAD"}));
    EXPECT_TRUE(m.unread);
    EXPECT_FALSE(m.hasAttachments);
    EXPECT_EQ(Eml::parseText(fixture("alternative.eml")).partTypes,
              QStringList({"multipart/alternative", "text/html", "text/plain"}));
}

TEST(Eml, HtmlOnlyGivesItsSource) {
    const MailMessage m = Eml::message(fixture("html-only.eml"), "h");
    EXPECT_EQ(m.body, "<p>Hello &amp; welcome</p>");
    EXPECT_EQ(m.date, "2026-09-15T09:30:00.000Z");
    EXPECT_EQ(m.threadId, "h");
}

TEST(Eml, AttachmentIsCountedButNotTheBody) {
    const Eml::Parsed p = Eml::parseText(fixture("attachment.eml"));
    EXPECT_EQ(p.partTypes, QStringList({"multipart/mixed", "text/plain", "application/pdf"}));
    EXPECT_EQ(p.body, "Please find the invoice attached.");
    EXPECT_TRUE(Eml::message(fixture("attachment.eml"), "a").hasAttachments);
}

TEST(Eml, BadBase64GivesAnEmptyBody) {
    const MailMessage m = Eml::message(fixture("bad-base64.eml"), "b");
    EXPECT_EQ(m.body, "");
    EXPECT_EQ(m.snippet, "");
    EXPECT_EQ(m.date, "1970-01-01T00:00:00.000Z");
}

// Bodies are read in the character set their part names, and encoded words in headers are
// decoded, so mail from older programs reads as it was written.
TEST(Eml, OddCharsetsReadAsWritten) {
    const MailMessage latin = Eml::message(fixture("latin1.eml"), "l");
    EXPECT_EQ(latin.body, QString::fromUtf8("Café crème à 15h."));
    EXPECT_EQ(latin.subject, QString::fromUtf8("Réunion € 20"));
    EXPECT_EQ(latin.from, (MailAddress{QString::fromUtf8("René François"), "rene@example.fr"}));
    EXPECT_EQ(Eml::message(fixture("cp1252-base64.eml"), "c").body,
              QString::fromUtf8("Preis: 20 € für das Meeting."));
    EXPECT_EQ(Eml::decode("caf=C3=A9", "quoted-printable", "utf-8"), QString::fromUtf8("café"));
    EXPECT_EQ(Eml::decode("caf=E9", "Quoted-Printable ", "iso-8859-1"), QString::fromUtf8("café"));
    // Bytes that are not UTF-8 keep the text around them.
    EXPECT_EQ(Eml::decode("YWLvYw==", "base64", ""), QString::fromUtf8("ab\xEF\xBF\xBD"
                                                                       "c"));
    EXPECT_EQ(Eml::decode("a=\nb", "quoted-printable", ""), "ab");
    EXPECT_EQ(Eml::decode("=ZZ =4", "quoted-printable", ""), "=ZZ =4");
    EXPECT_EQ(Eml::decode("keep =E9", "7bit"), "keep =E9");
}

TEST(Eml, CalendarPartMarksAnInviteAndReferencesMakeTheThread) {
    const MailMessage m = Eml::message(fixture("invite.eml"), "inv");
    EXPECT_EQ(m.headers.value("x-vetra-kind"), "calendar-invite");
    EXPECT_EQ(m.threadId, "a@x.example");
    EXPECT_EQ(m.threadSize, 4);
    EXPECT_EQ(m.body, "Going? Yes / No / Maybe");
}

TEST(Eml, HeadersUnfoldJoinAndSkip) {
    const auto h =
        Eml::parseHeaders("  stray continuation\nTo: a@x.example\nSubject: Quarterly\n  report\n"
                          "not a header line\nTo: b@x.example\nX-Empty:\nReceived: one\nReceived: two");
    EXPECT_EQ(h.value("subject"), "Quarterly report");
    EXPECT_EQ(h.value("to"), "a@x.example, b@x.example");
    EXPECT_EQ(h.value("received"), "one, two");
    EXPECT_TRUE(h.contains("x-empty"));
    EXPECT_EQ(h.value("x-empty"), "");
    EXPECT_EQ(Eml::parseAddressList(h.value("to")).size(), 2);
}

TEST(Eml, TextShapes) {
    const Eml::Parsed noBlank = Eml::parseText("Subject: only headers\nFrom: a@b.example");
    EXPECT_EQ(noBlank.body, "");
    EXPECT_EQ(noBlank.partTypes, QStringList({"text/plain"}));
    const QString lf = "Subject: Hi\nFrom: a@b.example\n\nLine one\nLine two\n";
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(Eml::message(lf, "x"), Eml::message(crlf, "x"));
    EXPECT_EQ(Eml::message("From: a@b.example\n\nx", "x").subject, "(no subject)");
    EXPECT_EQ(Eml::message("Subject:\nFrom: a@b.example\n\nx", "x").subject, "");
    EXPECT_EQ(Eml::message("Subject: x\n\nbody", "x").from.email, Eml::unknownSender);
}

TEST(Eml, MultipartEdges) {
    QStringList types;
    EXPECT_EQ(Eml::readPart({{"content-type", "multipart/mixed"}}, "raw body", types), "raw body");
    EXPECT_EQ(Eml::readPart({{"content-type", "multipart/mixed; boundary=zz"}}, "no delimiter", types), "");
    // Nesting past the bound is not opened.
    QString nested = "x";
    for (int i = 0; i < Eml::maxDepth + 2; ++i)
        nested = "--b" + QString::number(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                 QString::number(i + 1) + "\n\n" + nested + "\n--b" + QString::number(i) + "--";
    types.clear();
    Eml::readPart({{"content-type", "multipart/mixed; boundary=b0"}}, nested, types);
    EXPECT_LE(types.size(), Eml::maxDepth + 1);
}

TEST(Eml, AddressLists) {
    const auto list =
        Eml::parseAddressList(QString("a@x.example, \"Doe, Jane\" <JANE@X.EXAMPLE>,, nobody, "));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (MailAddress{std::nullopt, "a@x.example"}));
    EXPECT_EQ(list[1], (MailAddress{QString("Doe, Jane"), "jane@x.example"}));
    EXPECT_TRUE(Eml::parseAddressList(std::nullopt).isEmpty());
    EXPECT_EQ(Eml::splitAddresses("a,,b"), QStringList({"a", "", "b"}));
}

TEST(Eml, References) {
    EXPECT_EQ(Eml::parseReferences(QString("<a@x> <b@x>,<c@x>")), QStringList({"a@x", "b@x", "c@x"}));
    EXPECT_TRUE(Eml::parseReferences(std::nullopt).isEmpty());
}

TEST(Eml, Dates) {
    const std::pair<QString, std::optional<double>> cases[] = {
        {"Tue, 15 Sep 2026 09:30:00 +0530", utc(2026, 9, 15, 4, 0)},
        {"15 Sep 26 09:30 GMT", utc(2026, 9, 15, 9, 30)},
        {"2026-09-15T04:00:00Z", utc(2026, 9, 15, 4, 0)},
        {"15 sep 2026 09:30 gmt", utc(2026, 9, 15, 9, 30)},
        {"15 March 2026 10:00:05 -0800", utc(2026, 3, 15, 18, 0, 5)},
        {"1 Jan 99 00:00 Z", utc(1999, 1, 1, 0, 0)},
        {"15 Foo 2026 09:30", std::nullopt},
        {QString::fromUtf8("١٥ Sep 2026 09:30"), std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(Eml::parseDate(text), ms) << text.toStdString();
}
