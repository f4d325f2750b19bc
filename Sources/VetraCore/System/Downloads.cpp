#include "VetraCore/System/Downloads.h"

#include "VetraCore/Support/IcuText.h"

#include <memory>
#include <unicode/coll.h>
#include <algorithm>
#include <cmath>

namespace vetra {

std::optional<double> Download::fraction() const {
    if (!total || *total < 1) return std::nullopt;
    return std::min(double(bytes) / double(*total), 1.0);
}

namespace {

// The file manager's order: letters without regard to case, runs of digits by their value.
int fileOrder(const QString& a, const QString& b) {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return c;
    }();
    if (!collator) return QString::compare(a, b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compare(icutext::alias(a), icutext::alias(b), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

} // namespace

namespace DownloadRules {

const QStringList& suffixes() {
    static const QStringList list{QStringLiteral(".download"), QStringLiteral(".crdownload"), QStringLiteral(".part"),
                                  QStringLiteral(".opdownload")};
    return list;
}

std::optional<QString> finalName(const QString& name) {
    for (const QString& suffix : suffixes()) {
        if (!name.endsWith(suffix, Qt::CaseSensitive) || name.size() <= suffix.size()) continue;
        const QString base = name.left(name.size() - suffix.size());
        if (suffix == QLatin1String(".crdownload") && base.startsWith(QLatin1String("Unconfirmed ")))
            return QStringLiteral("Download");
        return base;
    }
    return std::nullopt;
}

namespace {
bool stalledAt(const PartialFile& p, std::optional<double> now) {
    return now && p.modifiedAt && *now - *p.modifiedAt >= stallMs;
}
} // namespace

QList<Download> active(const QList<PartialFile>& partials, std::optional<double> now) {
    QList<Download> rows;
    for (const PartialFile& p : partials)
        if (const auto name = finalName(p.name)) rows << Download{p.name, *name, p.bytes, p.total, stalledAt(p, now)};
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Download& a, const Download& b) { return fileOrder(a.name, b.name) < 0; });
    return rows;
}

std::optional<double> untilNextStall(const QList<PartialFile>& partials, double now) {
    std::optional<double> next;
    for (const PartialFile& p : partials) {
        if (!finalName(p.name) || !p.modifiedAt || stalledAt(p, now)) continue;
        const double left = *p.modifiedAt + stallMs - now;
        if (!next || left < *next) next = left;
    }
    return next;
}

QList<Download> finished(const QList<Download>& before, const QList<Download>& after, const QSet<QString>& names) {
    QSet<QString> still;
    for (const Download& d : after) still.insert(d.id);
    QList<Download> done;
    for (const Download& d : before)
        if (!still.contains(d.id) && names.contains(d.name)) done << d;
    return done;
}

QString byteCount(qint64 bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    const qint64 magnitude = bytes < 0 ? -bytes : bytes;
    if (magnitude == 1) return QStringLiteral("%1 byte").arg(bytes);
    if (magnitude < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    while (std::abs(value) >= 999.95 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes are whole; larger units keep one decimal place unless it is zero.
    const int decimals = unit == 0 ? 0 : (std::abs(value) < 99.95 ? 1 : 0);
    QString text = QString::number(value, 'f', decimals);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString progress(const Download& d) {
    if (!d.total) return byteCount(d.bytes);
    return byteCount(d.bytes) + QStringLiteral(" of ") + byteCount(*d.total);
}

QString progressLine(const Download& d) { return d.stalled ? QStringLiteral("Stalled at ") + progress(d) : progress(d); }

std::optional<QString> userDirsDownload(const QString& text, const QString& home) {
    std::optional<QString> found;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.startsWith(QLatin1String("XDG_DOWNLOAD_DIR="))) continue;
        QString value = line.mid(int(sizeof("XDG_DOWNLOAD_DIR=") - 1)).trimmed();
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"'))) continue;
        value = value.mid(1, value.size() - 2);
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        if (value.startsWith(QLatin1String("$HOME"))) value = home + value.mid(5);
        else if (!value.startsWith(QLatin1Char('/'))) continue; // only absolute paths or $HOME-relative
        while (value.size() > 1 && value.endsWith(QLatin1Char('/'))) value.chop(1);
        QString h = home;
        while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
        found = value == h ? std::nullopt : std::optional<QString>(value); // the last line wins
    }
    return found;
}

} // namespace DownloadRules

} // namespace vetra
