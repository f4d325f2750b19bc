#include "VetraNative/Platform/WindowServer.h"

#include <QSet>
#include <QVariantMap>

namespace vetra::WindowServer {

QString displayId() { return QStringLiteral("x11-desktops"); }

QVariantList spaces(quint32 count, const QStringList& names, std::optional<quint32> current) {
    if (count == 0) return {};
    // Names stand for the desktops only when every desktop has its own; a desktop renamed
    // then falls back to its place in the user's choice.
    bool byName = names.size() >= qsizetype(count);
    QSet<QString> seen;
    for (quint32 i = 0; byName && i < count; ++i) {
        const QString& n = names[qsizetype(i)];
        if (n.isEmpty() || seen.contains(n)) byName = false;
        seen.insert(n);
    }
    const auto uuid = [&](quint32 i) {
        return byName ? names[qsizetype(i)] : QStringLiteral("desktop-%1").arg(i + 1);
    };
    QVariantList list;
    for (quint32 i = 0; i < count; ++i)
        list << QVariantMap{{QStringLiteral("uuid"), uuid(i)}, {QStringLiteral("type"), 0}};
    QVariantMap display{{QStringLiteral("Display Identifier"), displayId()}, {QStringLiteral("Spaces"), list}};
    if (current && *current < count)
        display.insert(QStringLiteral("Current Space"), QVariantMap{{QStringLiteral("uuid"), uuid(*current)}});
    return {display};
}

std::optional<QString> displayUUID(const QScreen* screen) {
    if (!screen) return std::nullopt;
    return displayId();
}

bool fullscreenSpace(const QScreen*) { return false; }

std::optional<bool> screenWatcherPresent() { return std::nullopt; }

} // namespace vetra::WindowServer
