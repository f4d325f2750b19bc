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

// The lines of a fixture file kept beside the tests, without their line feeds.
inline QStringList fixtureLines(const QString& name) {
    QFile f(testSourceDir() + QStringLiteral("/VetraCore/Sessions/Fixtures/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

inline QByteArray fixtureBytes(const QString& name) {
    QFile f(testSourceDir() + QStringLiteral("/VetraCore/Sessions/Fixtures/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

inline std::string show(const std::optional<QString>& s) { return s ? s->toStdString() : "<absent>"; }
inline std::string show(const std::optional<LineKind>& k) {
    return k ? rawValue(*k).toStdString() : "<absent>";
}
inline std::string show(const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "<absent>"; }

} // namespace vetra::test
