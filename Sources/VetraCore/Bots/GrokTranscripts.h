#pragma once

#include "VetraCore/Bots/BotsBridge.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The companion app's local store, read only: which file names count, how a name decodes
// (base-32 stems naming a roster file and per-bot transcript files), how a roster and a
// transcript read, and how one bot's latest state follows from its transcript. Pure.
namespace GrokTranscripts {

inline constexpr int lineMax = 2400;
inline constexpr int historyLineMax = 600;
inline constexpr int historyLines = 6;
inline constexpr double workingForMs = 600'000;
inline constexpr double askingForMs = 21'600'000;
inline const QString transcriptMark = QStringLiteral("transcript.replicas.");
inline const QString rosterMark = QStringLiteral(".roster.last-roster");

std::optional<QString> b32decodeStem(const QString& stem);
// The stem the companion app names a key's file with: the key's UTF-8 in upper-case base-32
// without padding.
QString b32encodeStem(const QString& key);
std::optional<QString> keyOf(const QString& name);
bool matters(const QString& name);

std::optional<QList<GrokRosterRow>> parseRoster(const std::optional<JSONValue>& json);

bool isInbound(const JSONObject& entry);
bool isOutbound(const JSONObject& entry);
std::optional<QString> openWidget(const JSONObject& message, const JSONObject& entry);
std::optional<QString> openPermission(const JSONObject& message);
QString clip(const QString& text, int max);

struct EntryText {
    QString text;
    BotLine::From from = BotLine::From::bot;
    bool ask = false;
    bool operator==(const EntryText&) const = default;
};
std::optional<EntryText> extractEntryText(const std::optional<JSONObject>& entry, int max);
std::optional<BotLine> newestEntry(const std::optional<JSONValue>& entries, double fileMtimeMs);
std::optional<GrokHit> readTranscript(const std::optional<JSONValue>& entries, double fileMtimeMs,
                                      double now);

} // namespace GrokTranscripts

} // namespace vetra
