#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace vetra {

// What went wrong talking to Google on the user's behalf.
enum class GmailFailureKind {
    no_client,
    not_connected,
    consent_revoked,
    token_expired,
    offline,
    rate_limited,
    forbidden,
    server,
    unknown
};
QString rawValue(GmailFailureKind kind);
std::optional<GmailFailureKind> parseGmailFailureKind(const QString& text);
const QList<GmailFailureKind>& allGmailFailureKinds();
// The one sentence the user sees for a kind.
QString sentence(GmailFailureKind kind);
// Whether connecting Google again in Setup can cure it.
bool canConnect(GmailFailureKind kind);

// Thrown by the Google sign-in, the token source and the mail provider. `detail` is technical
// (an OAuth error code, "token endpoint 400", ...) and never holds a token or a secret.
class GmailError : public std::exception {
public:
    explicit GmailError(GmailFailureKind kind, std::optional<QString> detail = std::nullopt,
                        std::optional<int> status = std::nullopt);

    GmailFailureKind kind() const { return kind_; }
    const std::optional<QString>& detail() const { return detail_; }
    std::optional<int> status() const { return status_; }
    QString sentence() const { return vetra::sentence(kind_); }
    bool canConnect() const { return vetra::canConnect(kind_); }
    // The sentence, then " (detail)" when there is a detail (even an empty one).
    QString description() const;
    const char* what() const noexcept override { return what_.constData(); }

    bool operator==(const GmailError& o) const {
        return kind_ == o.kind_ && detail_ == o.detail_ && status_ == o.status_;
    }

private:
    GmailFailureKind kind_;
    std::optional<QString> detail_;
    std::optional<int> status_;
    QByteArray what_;
};

} // namespace vetra
