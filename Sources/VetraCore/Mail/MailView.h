#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QString>
#include <optional>

namespace vetra {

// What a mail tile shows: where the mail came from, how it was triaged, the dashboard of
// cards and the prepared actions. The dashboard and actions stay JSON here; the mail
// model gives them their own types.
struct MailView {
    QString source;
    QString account;
    QString connection;
    bool demo = false;
    bool liveModel = false;
    bool needsKey = false;
    bool gmailAvailable = false;
    double lookbackHours = 0;
    bool emptyWindow = false;
    std::optional<QString> problem;
    bool canConnect = false; // signing in to Google again may mend the problem
    std::optional<QString> error;
    JSONValue dashboard;
    JSONObject actions;
    std::optional<QString> triagedAt;

    // Why a JSON object does not decode as a mail view, or nothing when it does.
    static std::optional<QString> decodeError(const JSONValue& json);
    static std::optional<MailView> decode(const JSONValue& json);
};

// The Apple Mail card's inbox.
struct AppleMailMessage {
    qint64 id = 0;
    QString sender;
    QString subject;
    double received = 0; // ms since 1970
    bool read = false;
    QString account;
    QString mailbox;
    bool operator==(const AppleMailMessage&) const = default;
};

struct AppleMailInbox {
    qint64 unread = 0;
    QList<AppleMailMessage> messages;
    bool operator==(const AppleMailInbox&) const = default;
};

} // namespace vetra
