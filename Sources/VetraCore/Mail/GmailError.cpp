#include "VetraCore/Mail/GmailError.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<GmailFailureKind> kKinds[] = {{GmailFailureKind::no_client, "no_client"},
                                                {GmailFailureKind::not_connected, "not_connected"},
                                                {GmailFailureKind::consent_revoked, "consent_revoked"},
                                                {GmailFailureKind::token_expired, "token_expired"},
                                                {GmailFailureKind::offline, "offline"},
                                                {GmailFailureKind::rate_limited, "rate_limited"},
                                                {GmailFailureKind::forbidden, "forbidden"},
                                                {GmailFailureKind::server, "server"},
                                                {GmailFailureKind::unknown, "unknown"}};
constexpr EnumRow<GmailFailureKind> kSentences[] = {
    {GmailFailureKind::no_client, "No Google client yet. Add one in Setup, then tap Connect."},
    {GmailFailureKind::not_connected, "Gmail is not connected yet."},
    {GmailFailureKind::consent_revoked, "Google access was withdrawn. Connect again to restore it."},
    {GmailFailureKind::token_expired, "The Gmail session expired and could not be renewed. Connect again."},
    {GmailFailureKind::offline, "No network, so Gmail could not be reached."},
    {GmailFailureKind::rate_limited, "Gmail is rate limiting Pindle. Try again in a minute."},
    {GmailFailureKind::forbidden,
     "Google refused the request. Check the Gmail API is enabled and the scopes were granted."},
    {GmailFailureKind::server, "Gmail had a server error. Try again shortly."},
    {GmailFailureKind::unknown, "Gmail could not be read."}};
} // namespace

QString rawValue(GmailFailureKind kind) { return rawText(kKinds, kind); }

std::optional<GmailFailureKind> parseGmailFailureKind(const QString& text) { return parseText(kKinds, text); }

const QList<GmailFailureKind>& allGmailFailureKinds() {
    static const QList<GmailFailureKind> all = enumCases(kKinds);
    return all;
}

QString sentence(GmailFailureKind kind) { return rawText(kSentences, kind); }

bool canConnect(GmailFailureKind kind) {
    static constexpr GmailFailureKind curable[] = {
        GmailFailureKind::not_connected, GmailFailureKind::consent_revoked, GmailFailureKind::token_expired,
        GmailFailureKind::forbidden};
    for (GmailFailureKind k : curable)
        if (k == kind) return true;
    return false;
}

GmailError::GmailError(GmailFailureKind kind, std::optional<QString> detail, std::optional<int> status)
    : kind_(kind), detail_(std::move(detail)), status_(status), what_(description().toUtf8()) {}

QString GmailError::description() const {
    if (!detail_) return sentence();
    return sentence() + QStringLiteral(" (") + *detail_ + u')';
}

} // namespace vetra
