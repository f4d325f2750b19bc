#pragma once

#include "VetraCore/Sessions/TranscriptState.h"
#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>

namespace vetra {

// OpenCode keeps its sessions in a database; its reader hands over the latest messages
// with their parts, and these fold them (oldest first) into a fresh transcript state.
namespace OpenCodeSessions {

struct Message {
    JSONObject info;         // the message object, its "id" set to the row's id
    QList<JSONObject> parts; // in database order

    bool operator==(const Message&) const = default;
};

// A fresh state with the database's turn count and token total, then every message folded.
TranscriptState fold(const QList<Message>& messages, qint64 turns, qint64 tokens);
void foldMessage(const Message& message, TranscriptState& state);
// A finite JSON number (not a boolean); nothing otherwise.
std::optional<double> ms(const std::optional<JSONValue>& value);
// "opencode:" + the session id: where an OpenCode session is indexed.
QString path(const QString& sessionId);

} // namespace OpenCodeSessions

} // namespace vetra
