#include "VetraNative/Platform/PortalAppearance.h"

#include "VetraCore/Support/Env.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusPendingReply>

namespace vetra {

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
using SettingsMap = QMap<QString, QVariantMap>;

QVariant unwrap(QVariant v) {
    // Values may arrive wrapped in one or more D-Bus variants.
    while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            arg >> inner;
            return unwrap(inner.variant());
        }
    }
    return v;
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus, QObject* parent)
    : AppearanceSource(parent), bus_(std::move(bus)) {
    qDBusRegisterMetaType<SettingsMap>();
}

std::optional<bool> PortalAppearance::darkFrom(const QVariant& colorScheme) {
    const QVariant v = unwrap(colorScheme);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    // 1 prefers dark; 0 (no preference) and 2 (prefers light) draw light.
    return scheme == 1;
}

std::optional<QColor> PortalAppearance::accentFrom(const QVariant& accentColor) {
    const QVariant v = unwrap(accentColor);
    double rgb[3];
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = v.value<QDBusArgument>();
        if (arg.currentType() != QDBusArgument::StructureType) return std::nullopt;
        arg.beginStructure();
        for (double& c : rgb) {
            if (arg.atEnd()) return std::nullopt;
            QVariant part = unwrap(arg.asVariant());
            bool ok = false;
            c = part.toDouble(&ok);
            if (!ok) return std::nullopt;
        }
        arg.endStructure();
    } else {
        const QVariantList list = v.toList();
        if (list.size() != 3) return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = list[i].toDouble(&ok);
            if (!ok) return std::nullopt;
        }
    }
    // Out-of-range components mean the desktop has no accent colour set.
    for (double c : rgb)
        if (!(c >= 0 && c <= 1)) return std::nullopt;
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

void PortalAppearance::start() {
    if (started_) return;
    started_ = true;
    if (!bus_.isConnected()) {
        VLOG(QStringLiteral("theme: no session bus, drawing light"));
        endFirstRead();
        return;
    }
    if (!subscribed_) {
        subscribed_ = bus_.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                                   SLOT(onSettingChanged(QDBusMessage)));
    }
    // A portal that starts after the app (a session still coming up, a portal restarted) is
    // read as soon as it takes its name, not only at its first change.
    auto* appears = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(appears, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        VLOG(QStringLiteral("theme: the appearance portal appeared"));
        readAll();
    });
    readAll();
}

void PortalAppearance::readAll() {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ReadAll"));
    call << QStringList{kAppearance, kGnomeInterface};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<SettingsMap> reply = *w;
        if (reply.isError()) {
            VLOG(QStringLiteral("theme: no appearance portal (") + reply.error().name() +
                 QStringLiteral("), drawing light"));
            endFirstRead();
            return;
        }
        const AppearanceState before = state_;
        const SettingsMap all = reply.value();
        for (auto ns = all.constBegin(); ns != all.constEnd(); ++ns)
            for (auto it = ns->constBegin(); it != ns->constEnd(); ++it) apply(ns.key(), it.key(), it.value(), false);
        answered_ = true;
        if (before.dark != state_.dark) emit schemeChanged();
        if (before.accent != state_.accent || before.animations != state_.animations) emit displayOptionsChanged();
        emit ready();
        endFirstRead();
    });
}

void PortalAppearance::endFirstRead() {
    if (firstReadEnded_) return;
    firstReadEnded_ = true;
    emit firstReadEnd();
}

void PortalAppearance::onSettingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() != 3) return;
    apply(args[0].toString(), args[1].toString(), args[2], true);
}

void PortalAppearance::apply(const QString& nameSpace, const QString& key, const QVariant& value, bool announce) {
    if (nameSpace == kAppearance && key == QStringLiteral("color-scheme")) {
        const bool dark = darkFrom(value).value_or(false);
        if (dark == state_.dark) return;
        state_.dark = dark;
        if (announce) emit schemeChanged();
    } else if (nameSpace == kAppearance && key == QStringLiteral("accent-color")) {
        const auto accent = accentFrom(value);
        if (accent == state_.accent) return;
        state_.accent = accent;
        if (announce) emit displayOptionsChanged();
    } else if (nameSpace == kGnomeInterface && key == QStringLiteral("enable-animations")) {
        const QVariant v = unwrap(value);
        const std::optional<bool> on =
            v.metaType() == QMetaType::fromType<bool>() ? std::optional<bool>(v.toBool()) : std::nullopt;
        if (on == state_.animations) return;
        state_.animations = on;
        if (announce) emit displayOptionsChanged();
    }
}

PortalAppearance& desktopAppearance() {
    static PortalAppearance* source = new PortalAppearance();
    return *source;
}

} // namespace vetra
