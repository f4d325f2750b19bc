#include "VetraCore/Mail/GmailError.h"

namespace vetra {

namespace {
constexpr GmailFailureKind kKinds[] = {
    GmailFailureKind::no_client,     GmailFailureKind::not_connected, GmailFailureKind::consent_revoked,
    GmailFailureKind::token_expired, GmailFailureKind::offline,       GmailFailureKind::rate_limited,
    GmailFailureKind::forbidden,     GmailFailureKind::server,        GmailFailureKind::unknown};
}

QString rawValue(GmailFailureKind kind) {
    switch (kind) {
    case GmailFailureKind::no_client:
        return QStringLiteral("no_client");
    case GmailFailureKind::not_connected:
        return QStringLiteral("not_connected");
    case GmailFailureKind::consent_revoked:
        return QStringLiteral("consent_revoked");
    case GmailFailureKind::token_expired:
        return QStringLiteral("token_expired");
    case GmailFailureKind::offline:
        return QStringLiteral("offline");
    case GmailFailureKind::rate_limited:
        return QStringLiteral("rate_limited");
    case GmailFailureKind::forbidden:
        return QStringLiteral("forbidden");
    case GmailFailureKind::server:
        return QStringLiteral("server");
    case GmailFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    return QString();
}

std::optional<GmailFailureKind> parseGmailFailureKind(const QString& text) {
    for (GmailFailureKind k : kKinds)
        if (rawValue(k) == text) return k;
    return std::nullopt;
}

const QList<GmailFailureKind>& allGmailFailureKinds() {
    static const QList<GmailFailureKind> all(std::begin(kKinds), std::end(kKinds));
    return all;
}

QString sentence(GmailFailureKind kind) {
    switch (kind) {
    case GmailFailureKind::no_client:
        return QStringLiteral("No Google client yet. Add one in Setup, then tap Connect.");
    case GmailFailureKind::not_connected:
        return QStringLiteral("Gmail is not connected yet.");
    case GmailFailureKind::consent_revoked:
        return QStringLiteral("Google access was withdrawn. Connect again to restore it.");
    case GmailFailureKind::token_expired:
        return QStringLiteral("The Gmail session expired and could not be renewed. Connect again.");
    case GmailFailureKind::offline:
        return QStringLiteral("No network, so Gmail could not be reached.");
    case GmailFailureKind::rate_limited:
        return QStringLiteral("Gmail is rate limiting Pindle. Try again in a minute.");
    case GmailFailureKind::forbidden:
        return QStringLiteral(
            "Google refused the request. Check the Gmail API is enabled and the scopes were granted.");
    case GmailFailureKind::server:
        return QStringLiteral("Gmail had a server error. Try again shortly.");
    case GmailFailureKind::unknown:
        return QStringLiteral("Gmail could not be read.");
    }
    return QString();
}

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
