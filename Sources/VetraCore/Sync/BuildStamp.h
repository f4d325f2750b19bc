#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QString>

namespace vetra {

// Which build runs: its version, source commit, build time and how it was made, with a
// one-line stamp and the build's age for the user.
struct BuildStamp {
    enum class Channel { devServer, localBuild, packaged };
    QString version;
    QString commit;
    QString builtAt; // ISO-8601
    Channel channel = Channel::localBuild;

    // "1.2.0 · abc123 · local build · 5 Mar, 09:05" in the locale's own date and clock order,
    // hours always two digits.
    static QString stampLine(const BuildStamp& stamp, const QString& locale, const QByteArray& timeZone);
    static QString stampAge(const BuildStamp& stamp, double now);
    bool operator==(const BuildStamp&) const = default;
};

QString rawValue(BuildStamp::Channel channel);
std::optional<BuildStamp::Channel> parseBuildStampChannel(const QString& raw);

template <> struct JSONCodec<BuildStamp::Channel>
    : JSONTextEnumCodec<BuildStamp::Channel, rawValue, parseBuildStampChannel> {};
template <> struct JSONCodec<BuildStamp> {
    static JSONValue encode(const BuildStamp& s);
    static std::optional<BuildStamp> decode(const JSONValue& v);
};

} // namespace vetra
