#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/JSONValue.h"

// The JSON form of a live session (the session store's snapshot file): one object keyed by
// the field names, absent optional fields left out, enumerations as their raw values.
// Decoding fails as a whole when a required key is missing, of the wrong type, or an
// unknown raw value; optional keys may be missing or null; other keys are ignored.

namespace vetra {

template <> struct JSONCodec<AgentKind> : JSONTextEnumCodec<AgentKind, rawValue, parseAgentKind> {};
template <> struct JSONCodec<LiveActivity> : JSONTextEnumCodec<LiveActivity, rawValue, parseLiveActivity> {};
template <> struct JSONCodec<WaitReason> : JSONTextEnumCodec<WaitReason, rawValue, parseWaitReason> {};
template <>
struct JSONCodec<LiveSession::Source>
    : JSONTextEnumCodec<LiveSession::Source, rawValue, parseLiveSessionSource> {};
template <>
struct JSONCodec<LiveTailItem::Kind>
    : JSONTextEnumCodec<LiveTailItem::Kind, rawValue, parseLiveTailItemKind> {};

template <> struct JSONCodec<LiveTailItem> {
    static JSONValue encode(const LiveTailItem& item);
    static std::optional<LiveTailItem> decode(const JSONValue& value);
};

template <> struct JSONCodec<LiveQuestion> {
    static JSONValue encode(const LiveQuestion& question);
    static std::optional<LiveQuestion> decode(const JSONValue& value);
};

template <> struct JSONCodec<SessionHost> {
    static JSONValue encode(const SessionHost& host);
    static std::optional<SessionHost> decode(const JSONValue& value);
};

template <> struct JSONCodec<LiveSession> {
    static JSONValue encode(const LiveSession& session);
    static std::optional<LiveSession> decode(const JSONValue& value);
};

} // namespace vetra
