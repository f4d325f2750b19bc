#include "VetraNative/Support/BuildInfo.h"

#include "VetraNative/Support/BuildNumbers.h"

namespace vetra::BuildInfo {

// The build this program is, in an allocated section of its own: strip keeps it, and another
// copy of the app reads it from this program's file without running it (Installation::buildOf)
// to tell an older copy's hook tool from its own.
[[gnu::used, gnu::section("pindle_build")]] const char buildNote[] =
    "pindle-build " VETRA_APP_VERSION " " VETRA_APP_BUILD;

QString version() {
    const QString v = QStringLiteral(VETRA_APP_VERSION);
    return v.isEmpty() ? QStringLiteral("dev") : v;
}

QString buildText() { return QStringLiteral(VETRA_APP_BUILD); }

qint64 build() { return parseBuild(buildText()); }

qint64 parseBuild(const QString& text) {
    bool ok = false;
    // toLongLong takes surrounding spaces; a build number has none.
    if (text.trimmed() != text) return 0;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? n : 0;
}

QString line(const QString& version, const QString& build) {
    QString text = QStringLiteral("Pindle ") + (version.isEmpty() ? QStringLiteral("development build") : version);
    if (!build.isEmpty()) text += QStringLiteral(" (build ") + build + QStringLiteral(")");
    return text;
}

QString line() { return line(version(), buildText()); }

} // namespace vetra::BuildInfo
