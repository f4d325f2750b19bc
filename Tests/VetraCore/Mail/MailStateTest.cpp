#include "VetraCore/Mail/MailState.h"
#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Mail/MailText.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
std::exception_ptr errorOf(auto error) { return std::make_exception_ptr(error); }
} // namespace

TEST(MailText, SectionsLabelsAndSettings) {
    QStringList keys, labels;
    for (const auto& s : MailText::sections()) {
        keys.append(s.key);
        labels.append(s.label);
    }
    EXPECT_EQ(keys, QStringList({"now", "today", "thisWeek", "waitingOnMe", "fyi", "suspicious"}));
    EXPECT_EQ(labels, QStringList({"Now", "Today", "This week", "Waiting on me", "FYI", "Suspicious"}));
    for (Urgency u : allUrgencies())
        EXPECT_FALSE(MailText::urgencyLabel().value(u).isEmpty());
    EXPECT_EQ(MailText::urgencyLabel().value(Urgency::this_week), "This week");
    static_assert(std::is_same_v<decltype(MailText::lookbackHours), const double>);
    EXPECT_EQ(MailText::lookbackHours, 24.0);
    EXPECT_EQ(MailText::demoKey, "mailDemoInbox");
}

TEST(MailState, RowsDecideInOrder) {
    const MailProblem limited{GmailFailureKind::rate_limited, "slow", false};
    struct Case {
        MailStateInput in;
        MailSource source;
        MailConnection connection;
        QString account;
        std::optional<GmailFailureKind> problem;
        bool canRead;
    };
    const Case cases[] = {
        {{true, true, true, limited, QString("a@b.c")},
         MailSource::demo,
         MailConnection::demo,
         "demo inbox, sample data",
         std::nullopt,
         true},
        {{false, false, true, limited, std::nullopt},
         MailSource::none,
         MailConnection::needs_client,
         "Gmail not connected",
         GmailFailureKind::no_client,
         false},
        {{false, true, true, std::nullopt, std::nullopt},
         MailSource::gmail,
         MailConnection::connected,
         "Gmail",
         std::nullopt,
         true},
        {{false, true, true, limited, QString("")},
         MailSource::gmail,
         MailConnection::error,
         "Gmail",
         GmailFailureKind::rate_limited,
         true},
        {{false, true, true, std::nullopt, QString("me@x.org")},
         MailSource::gmail,
         MailConnection::connected,
         "me@x.org",
         std::nullopt,
         true},
        {{false, true, false, limited, std::nullopt},
         MailSource::none,
         MailConnection::not_connected,
         "Gmail not connected",
         GmailFailureKind::not_connected,
         false},
    };
    for (const Case& c : cases) {
        const MailState s = MailStateRule::state(c.in);
        EXPECT_EQ(s.source, c.source);
        EXPECT_EQ(s.connection, c.connection);
        EXPECT_EQ(s.account, c.account);
        EXPECT_EQ(s.problem.has_value(), c.problem.has_value());
        if (s.problem && c.problem) {
            EXPECT_EQ(s.problem->kind, *c.problem);
        }
        EXPECT_EQ(s.canRead, c.canRead);
    }
    const MailState notConnected = MailStateRule::state({false, true, false, limited, std::nullopt});
    EXPECT_EQ(notConnected.problem->message, "Gmail is not connected yet.");
    EXPECT_TRUE(notConnected.problem->canConnect);
    EXPECT_FALSE(MailStateRule::state({false, false, true, limited, std::nullopt}).problem->canConnect);
}

TEST(MailState, ProblemOfUsesDetailAsGivenAndConnectByKind) {
    EXPECT_TRUE(MailStateRule::problemOf(GmailFailureKind::forbidden, std::nullopt).canConnect);
    EXPECT_EQ(MailStateRule::problemOf(GmailFailureKind::forbidden, std::nullopt).message,
              "Google refused the request. Check the Gmail API is enabled and the scopes were granted.");
    const MailProblem offline = MailStateRule::problemOf(GmailFailureKind::offline, QString("x"));
    EXPECT_EQ(offline.message, "x");
    EXPECT_FALSE(offline.canConnect);
    EXPECT_EQ(MailStateRule::problemOf(GmailFailureKind::server, QString("")).message, "");
}

TEST(MailState, ProblemFromErrors) {
    const MailProblem expired = MailStateRule::problemFrom(
        errorOf(GmailError(GmailFailureKind::token_expired, QString("no refresh token"))));
    EXPECT_EQ(expired.kind, GmailFailureKind::token_expired);
    EXPECT_EQ(expired.message, "The Gmail session expired and could not be renewed. Connect again.");
    EXPECT_TRUE(expired.canConnect);

    const MailProblem longOne = MailStateRule::problemFrom(errorOf(MailFailure(QString(500, 'x'))));
    EXPECT_EQ(longOne.kind, GmailFailureKind::unknown);
    EXPECT_EQ(longOne.message.size(), 200);
    EXPECT_FALSE(longOne.canConnect);
    EXPECT_EQ(MailStateRule::problemFrom(errorOf(std::runtime_error("short"))).message, "short");
}
