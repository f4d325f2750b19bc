#include "VetraCore/Day/Meeting.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
std::optional<QString> meetingText(const char* s) { return QString::fromUtf8(s); }
} // namespace

TEST(Meeting, LinksInEventTexts) {
    struct Case {
        const char* what;
        QList<std::optional<QString>> texts;
        std::optional<Meeting::Link> want;
    };
    const Case cases[] = {
        {"the provider order beats the place in the text",
         {meetingText("Zoom https://acme.zoom.us/j/123 or https://meet.google.com/abc-defg-hij")},
         Meeting::Link{"https://meet.google.com/abc-defg-hij", MeetingKind::meet}},
        {"absent and empty texts are skipped",
         {std::nullopt, meetingText(""), meetingText("join at https://zoom.us/j/987654?pwd=x")},
         Meeting::Link{"https://zoom.us/j/987654?pwd=x", MeetingKind::zoom}},
        {"the first text with a link decides",
         {meetingText("Room 4"), meetingText("https://teams.microsoft.com/l/meetup-join/19%3ameeting")},
         Meeting::Link{"https://teams.microsoft.com/l/meetup-join/19%3ameeting", MeetingKind::teams}},
        {"later texts are not read once one has a link",
         {meetingText("https://teams.live.com/meet/9381"), meetingText("https://meet.google.com/xyz-abcd-efg")},
         Meeting::Link{"https://teams.live.com/meet/9381", MeetingKind::teams}},
        {"a trailing full stop is cut", {meetingText("Call: https://acme.webex.com/meet/pat.")},
         Meeting::Link{"https://acme.webex.com/meet/pat", MeetingKind::webex}},
        {"a semicolon and a full stop are cut", {meetingText("see https://zoom.us/my/room.one;.")},
         Meeting::Link{"https://zoom.us/my/room.one", MeetingKind::zoom}},
        {"a Meet code stops before a full stop", {meetingText("https://meet.google.com/abc-defg-hij.")},
         Meeting::Link{"https://meet.google.com/abc-defg-hij", MeetingKind::meet}},
        {"a Meet query stays", {meetingText("https://meet.google.com/abc-defg-hij?authuser=1 tomorrow")},
         Meeting::Link{"https://meet.google.com/abc-defg-hij?authuser=1", MeetingKind::meet}},
        {"escaped ampersands", {meetingText("<a href=\"https://zoom.us/j/1?a=1&amp;b=2\">")},
         Meeting::Link{"https://zoom.us/j/1?a=1&b=2", MeetingKind::zoom}},
        {"capitals", {meetingText("HTTPS://MEET.GOOGLE.COM/ABC-DEFG-HIJ")},
         Meeting::Link{"HTTPS://MEET.GOOGLE.COM/ABC-DEFG-HIJ", MeetingKind::meet}},
        {"plain http is no meeting link", {meetingText("http://meet.google.com/abc-defg-hij")}, std::nullopt},
        {"parentheses end a link", {meetingText("(https://zoom.us/j/42)")}, Meeting::Link{"https://zoom.us/j/42", MeetingKind::zoom}},
        {"angle brackets end a link", {meetingText("<https://acme.webex.com/join/pat>")},
         Meeting::Link{"https://acme.webex.com/join/pat", MeetingKind::webex}},
        {"webex j.php", {meetingText("https://acme.webex.com/acme/j.php?MTID=m1")},
         Meeting::Link{"https://acme.webex.com/acme/j.php?MTID=m1", MeetingKind::webex}},
        {"nothing", {meetingText("Lunch with Sam")}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Meeting::findLink(c.texts), c.want) << c.what;
}

TEST(Meeting, KindsAndJoinLabels) {
    EXPECT_EQ(Meeting::kindOf(QStringLiteral("https://example.com/video")), MeetingKind::other);
    EXPECT_EQ(Meeting::kindOf(QStringLiteral("https://us02web.zoom.us/j/1")), MeetingKind::zoom);
    EXPECT_EQ(Meeting::joinLabel(std::nullopt), QStringLiteral("Join"));
    EXPECT_EQ(Meeting::joinLabel(MeetingKind::other), QStringLiteral("Join"));
    EXPECT_EQ(Meeting::joinLabel(MeetingKind::meet), QStringLiteral("Join Meet"));
    EXPECT_EQ(Meeting::joinLabel(MeetingKind::webex), QStringLiteral("Join Webex"));
}
