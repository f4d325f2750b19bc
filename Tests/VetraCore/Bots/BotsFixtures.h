#pragma once

#include "VetraCore/Bots/GrokTranscripts.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Clock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

// Small companion stores and bridge files made by the tests themselves.
namespace vetra::botsfixture {

// The base-32 stem (RFC 4648, no padding) the companion app names its files with.
inline QString base32(const QString& key) { return GrokTranscripts::b32encodeStem(key); }

inline QString transcriptName(const QString& agentId, const QString& suffix = QString()) {
    return base32(QStringLiteral("workspace.transcript.replicas.") + agentId + suffix) +
           QStringLiteral(".blob");
}

inline QString rosterName() {
    return base32(QStringLiteral("app.roster.last-roster")) + QStringLiteral(".blob");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// Sets a file's modification time (ms since 1970).
inline void touch(const QString& path, double ms) {
    struct timespec times[2];
    times[0].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = long(std::fmod(ms, 1000.0) * 1e6);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

inline QByteArray json(const JSONValue& v) { return v.write().value_or(QByteArray()); }

// A transcript document holding the given entries.
inline QByteArray transcript(const JSONArray& entries) {
    return json(JSONValue(JSONObject{
        {QStringLiteral("value"), JSONValue(JSONObject{{QStringLiteral("entries"), JSONValue(entries)}})}}));
}

inline JSONValue message(const char* role, const QString& content, double ms) {
    return JSONValue(JSONObject{{QStringLiteral("kind"), JSONValue("message")},
                                {QStringLiteral("role"), JSONValue(role)},
                                {QStringLiteral("content"), JSONValue(content)},
                                {QStringLiteral("timestampMs"), JSONValue(ms)}});
}

inline JSONValue rosterDoc(const JSONArray& rows) {
    return JSONValue(JSONObject{
        {QStringLiteral("value"), JSONValue(JSONObject{{QStringLiteral("rows"), JSONValue(rows)}})}});
}

} // namespace vetra::botsfixture
