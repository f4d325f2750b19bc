#pragma once

#include "VetraCore/Sessions/RowJSON.h"
#include "VetraCore/Sessions/TranscriptState.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QStringList>

#include "Support/TestEnv.h"

namespace vetra::test {

// A parsed JSON text kept alive with its view.
struct Json {
    explicit Json(const char* text) {
        ok = doc.parse(QByteArray(text));
        EXPECT_TRUE(ok) << text;
    }
    RowValue operator*() const { return doc.root(); }
    RowValue operator[](std::string_view key) const { return doc.root()[key]; }
    RowDoc doc;
    bool ok = false;
};

// The bytes of a fixture file kept beside the tests.
inline QByteArray fixtureBytes(const QString& name) {
    QFile f(testSourceDir() + QStringLiteral("/VetraCore/Sessions/Fixtures/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The lines of a fixture file kept beside the tests, without their line feeds.
inline QStringList fixtureLines(const QString& name) {
    QStringList lines = QString::fromUtf8(fixtureBytes(name)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The ISO time the fixtures use for second `second` of hour `hour` on their day (2025-10-14).
inline QString fixtureStamp(int hour, int second) {
    return QStringLiteral("2025-10-14T%1:00:%2.000Z")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// The ids of a list of sessions or transcripts, in order.
template <class List> QStringList ids(const List& list) {
    QStringList out;
    for (const auto& e : list)
        out.append(e.id);
    return out;
}

inline std::string show(const std::optional<QString>& s) { return s ? s->toStdString() : "<absent>"; }
inline std::string show(const std::optional<LineKind>& k) {
    return k ? rawValue(*k).toStdString() : "<absent>";
}
inline std::string show(const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "<absent>"; }

} // namespace vetra::test
