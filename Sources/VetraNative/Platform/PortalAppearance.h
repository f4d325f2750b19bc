#pragma once

#include "VetraNative/Platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace vetra {

// Appearance from the XDG desktop portal's Settings interface on the session bus:
// org.freedesktop.appearance color-scheme (1 prefers dark) and accent-color (three doubles
// in 0...1), and GNOME's org.gnome.desktop.interface enable-animations where the portal
// backend offers it. Followed live through SettingChanged, and read anew whenever the
// portal takes its name on the bus. Without a portal the state stays light with no accent
// and no animation switch until one appears.
class PortalAppearance : public AppearanceSource {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    AppearanceState state() const override { return state_; }
    // Asks the portal for the current values once; the answer arrives asynchronously and
    // is announced through the signals. Later calls do nothing.
    void start() override;
    // True once the portal answered.
    bool answered() const { return answered_; }
    // True once the first read has ended, answered or not (no bus, no portal, an error):
    // what the desktop says about its look is known from then on, until it changes.
    bool firstReadEnded() const { return firstReadEnded_; }

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

    // Readers of the portal's values (exposed for tests).
    static std::optional<bool> darkFrom(const QVariant& colorScheme);
    static std::optional<QColor> accentFrom(const QVariant& accentColor);

signals:
    void ready();
    // Once, as the first read ends, after the changes it brought were announced.
    void firstReadEnd();

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    // Asks the portal for every value; the answer is applied and announced as it arrives.
    void readAll();
    void apply(const QString& nameSpace, const QString& key, const QVariant& value, bool announce);
    void endFirstRead();

    QDBusConnection bus_;
    AppearanceState state_;
    bool answered_ = false;
    bool firstReadEnded_ = false;
    bool subscribed_ = false;
    bool started_ = false;
};

// The desktop's appearance for the whole process: the portal reader on the session bus,
// made on first use (main thread). The theme controller starts it.
PortalAppearance& desktopAppearance();

} // namespace vetra
