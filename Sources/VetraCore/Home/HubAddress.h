#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vetra {

// The rules that keep the hub's access token off the network in clear: the hub is reached over
// https and wss; a plain http address is used only for a hub on this computer (loopback) or
// after the user confirmed in Setup that the token can then be read on the network. A hub with
// a self-signed certificate is trusted only through the SHA-256 fingerprint of that certificate,
// pinned in Setup.
namespace HubAddress {

// Trimmed, without trailing "/".
QString normalized(const QString& base);
// The hub's socket: the address with a leading lower-case "http" made "ws" (https gives wss),
// then "/api/websocket".
QString socketAddress(const QString& base);
// localhost, 127.0.0.0/8 or ::1 (no name lookup: only what the address itself says).
bool isLoopbackHost(const QString& host);
// Whether the address would carry the token unencrypted (an http or ws scheme in any case).
bool isPlain(const QString& base);
// The sentence that refuses a plain address off this computer, or none when it may be used.
std::optional<QString> plainRefusal(const QString& base, bool plainConfirmed);

// The stored "allow plain http" answer of Setup.
bool plainConfirmed(const std::optional<QString>& stored);
inline const QString plainConfirmedValue = QStringLiteral("allow");

// A SHA-256 fingerprint typed or pasted in any usual form (hex with or without ":" or spaces,
// either case); none unless it is exactly 32 bytes.
std::optional<QByteArray> parseFingerprint(const QString& text);
// "AB:CD:..." in upper case, the form Setup shows.
QString fingerprintText(const QByteArray& sha256);

inline const QString plainSentence = QStringLiteral(
    "This Home Assistant address is plain http://, so the access token would cross the network unencrypted and "
    "anyone on it could read it. Use the hub's https:// address, or confirm plain http in Setup.");

} // namespace HubAddress

} // namespace vetra
