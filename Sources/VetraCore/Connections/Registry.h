#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vetra {

// The services and local tools the application can be connected to, in display order.
enum class ConnectionId {
    anthropic,
    claude_code,
    codex,
    grok_cli,
    grok_bot,
    github,
    gmail,
    home_assistant,
    obsidian,
    youtube
};
QString rawValue(ConnectionId id);
std::optional<ConnectionId> parseConnectionId(const QString& text);
const QList<ConnectionId>& allConnectionIds();

enum class ConnectionState { connected, error, not_set_up, ready };
QString rawValue(ConnectionState state);
std::optional<ConnectionState> parseConnectionState(const QString& text);

enum class FieldKind { text, secret, folder, choice };
QString rawValue(FieldKind kind);
std::optional<FieldKind> parseFieldKind(const QString& text);

struct Choice {
    QString value;
    QString label;
    bool operator==(const Choice&) const = default;
};

// One setup field; `key` is the vault key its value is kept under.
struct ConnectionField {
    QString key;
    QString label;
    FieldKind kind = FieldKind::text;
    bool optional = false;
    std::optional<QString> placeholder;
    std::optional<QString> hint;
    std::optional<QList<Choice>> choices;
    bool operator==(const ConnectionField&) const = default;
};

// The answer of a connection test. `reveal` asks Setup to show a field of the test's choosing.
struct TestResult {
    bool ok = false;
    QString message;
    std::optional<ConnectionField> reveal;
    bool operator==(const TestResult&) const = default;

    static TestResult pass(const QString& message) { return {true, message, std::nullopt}; }
    static TestResult fail(const QString& message) { return {false, message, std::nullopt}; }
};

// The remembered outcome of the last test of one connection; `at` in ms since 1970.
struct TestRecord {
    bool ok = false;
    QString message;
    double at = 0;
    bool operator==(const TestRecord&) const = default;
};

struct ConnectionDef {
    ConnectionId id;
    QString name;
    QString unlocks;
    QList<ConnectionField> fields;
    bool passive = false;
    std::optional<QString> readyDetail;
    bool oauth = false;
    QString emptyDetail;
};

// The fixed catalogue of connections and the pure rules around it.
namespace Registry {

const QList<ConnectionDef>& connections();
const ConnectionDef* find(ConnectionId id);
const ConnectionDef* find(const QString& rawId);
QList<ConnectionField> requiredFields(const ConnectionDef& def);

struct Status {
    ConnectionState state;
    QString detail;
    bool operator==(const Status&) const = default;
};
// The first rule that applies: passive → ready; a required field missing → not set up with the
// empty detail; no record → never checked; else the record decides.
Status status(const ConnectionDef& def, const QMap<QString, bool>& present,
              const std::optional<TestRecord>& lastTest);

// The entries of a save that may be written: keys of the connection's fields (and of the
// revealed field), never a value holding a bullet (a masked secret sent back unchanged).
QMap<QString, QString> cleanPatch(const ConnectionDef& def, const std::optional<ConnectionField>& revealed,
                                  const QMap<QString, QString>& patch);

// Every field key of every connection, in table order, then the keys earlier versions kept
// that no field edits now: every key of the app's in the vault.
QStringList allKeys();

struct NarrateRow {
    QString name;
    ConnectionState state;
    QString detail;
};
// The one-paragraph status the assistant speaks.
QString narrate(const QList<NarrateRow>& rows);

// The spoken phrases and their connections, in order; the order decides ties.
const QList<std::pair<QString, ConnectionId>>& spoken();
// A connection named in words: an exact phrase first, else the first phrase inside the text.
std::optional<ConnectionId> resolveSpoken(const QString& text);

// Whether a connection in this state keeps Pindle from working at all (only the model API).
bool isBlocker(ConnectionId id, ConnectionState state);

} // namespace Registry

template <> struct JSONCodec<ConnectionId> : JSONTextEnumCodec<ConnectionId, rawValue, parseConnectionId> {};
template <>
struct JSONCodec<ConnectionState> : JSONTextEnumCodec<ConnectionState, rawValue, parseConnectionState> {};
template <> struct JSONCodec<FieldKind> : JSONTextEnumCodec<FieldKind, rawValue, parseFieldKind> {};
template <> struct JSONCodec<Choice> {
    static JSONValue encode(const Choice& c);
    static std::optional<Choice> decode(const JSONValue& v);
};
template <> struct JSONCodec<ConnectionField> {
    static JSONValue encode(const ConnectionField& f);
    static std::optional<ConnectionField> decode(const JSONValue& v);
};
template <> struct JSONCodec<TestResult> {
    static JSONValue encode(const TestResult& r);
    static std::optional<TestResult> decode(const JSONValue& v);
};
template <> struct JSONCodec<TestRecord> {
    static JSONValue encode(const TestRecord& r);
    static std::optional<TestRecord> decode(const JSONValue& v);
};

} // namespace vetra
