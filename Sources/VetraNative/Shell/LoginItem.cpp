#include "VetraNative/Shell/LoginItem.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Shell/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace vetra {

namespace {

// Quoting of one Exec argument, then the escaping every string value gets.
QString execArgument(const QString& path) {
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A line break would end the Exec line early and start a key of its own.
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    quoted.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return quoted;
}

bool enabledEntry(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const bool hidden = entry.value(QStringLiteral("Hidden")).toString() == QLatin1String("true");
    const bool disabled = entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() == QLatin1String("false");
    return !hidden && !disabled;
}

bool removeIfPresent(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

} // namespace

QString LoginItem::entryFileName() { return QLatin1String(Installation::desktopId) + QStringLiteral(".desktop"); }

LoginItem::Place LoginItem::defaultPlace() {
    QString config = Env::value(QStringLiteral("XDG_CONFIG_HOME")).value_or(QString());
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return {config + QStringLiteral("/autostart"), Installation::current().program};
}

QByteArray LoginItem::entryText(const QString& executable) {
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Pindle\n"
                                  "Comment=Desktop companion at the top of the screen\n"
                                  "Exec=%1\n"
                                  "Icon=%2\n"
                                  "Terminal=false\n"
                                  "StartupWMClass=Pindle\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(execArgument(executable), QLatin1String(Installation::desktopId));
    return text.toUtf8();
}

bool LoginItem::systemEnabled(const Place& place) {
    const QString path = place.autostartDir + QLatin1Char('/') + entryFileName();
    // Only when there is no entry under the current name does an earlier one speak.
    if (QFileInfo(path).isFile()) return enabledEntry(path);
    return enabledEntry(place.autostartDir + QLatin1Char('/') + legacyEntryFileName());
}

bool LoginItem::refresh(VetraStore& store, const Place& place) {
    const std::optional<JSONValue> stored = store.value(QStringLiteral("loginItem"));
    if (!stored || stored->boolValue() != true || place.executable.isEmpty()) return false;
    const QString path = place.autostartDir + QLatin1Char('/') + entryFileName();
    const QString legacy = place.autostartDir + QLatin1Char('/') + legacyEntryFileName();
    const bool hasLegacy = QFileInfo(legacy).isFile();
    // A user who removed or switched off the entry in the desktop's settings meant it.
    if (!systemEnabled(place)) return false;
    const QByteArray wanted = entryText(place.executable);
    if (!hasLegacy) {
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == wanted) return false;
    }
    if (!writeFileAtomically(path, wanted)) {
        VLOG(QStringLiteral("login item: cannot write ") + path);
        return false;
    }
    if (!removeIfPresent(legacy)) VLOG(QStringLiteral("login item: cannot remove ") + legacy);
    VLOG(QStringLiteral("login item: the entry now starts ") + place.executable);
    return true;
}

bool LoginItem::isOn(VetraStore& store, const Place& place) {
    if (auto stored = store.value(QStringLiteral("loginItem")))
        if (auto wish = stored->boolValue()) return *wish;
    return systemEnabled(place);
}

bool LoginItem::set(bool on) { return set(on, VetraStore::shared(), defaultPlace()); }

bool LoginItem::set(bool on, VetraStore& store, const Place& place) {
    const QString path = place.autostartDir + QLatin1Char('/') + entryFileName();
    bool ok = false;
    QString failure;
    if (on) {
        if (!QDir().mkpath(place.autostartDir)) failure = QStringLiteral("cannot create ") + place.autostartDir;
        else if (!writeFileAtomically(path, entryText(place.executable))) failure = QStringLiteral("cannot write ") + path;
        else ok = true;
    } else {
        ok = removeIfPresent(path);
        if (!ok) failure = QStringLiteral("cannot remove ") + path;
    }
    // An entry under the earlier name would start a second copy, or keep one starting.
    const QString legacy = place.autostartDir + QLatin1Char('/') + legacyEntryFileName();
    if (ok && !removeIfPresent(legacy)) {
        ok = false;
        failure = QStringLiteral("cannot remove ") + legacy;
    }
    if (!ok) {
        VLOG(QStringLiteral("login item: ") + failure);
        return isOn(store, place);
    }
    store.write({{QStringLiteral("loginItem"), JSONValue(on)}});
    return on;
}

} // namespace vetra
