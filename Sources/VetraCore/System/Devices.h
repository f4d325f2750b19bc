#pragma once

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>

namespace vetra {

// A connected device that reports a battery. On Linux a device has one battery (`main`);
// the earbud and case levels stay for reports that give them.
struct DeviceBattery {
    QString name; // also its identity in lists
    QString kind; // keyboard, mouse, headphones...; empty when unknown
    std::optional<int> main;
    std::optional<int> left;
    std::optional<int> right;
    std::optional<int> box; // the charging case

    const QString& id() const { return name; }
    // The lowest of main, left and right; the case never counts.
    std::optional<int> lowest() const;
    // "64%", "L 80%  R 75%  Case 50%" (parts joined by two spaces).
    QString summary() const;

    bool operator==(const DeviceBattery&) const = default;
};

namespace Devices {

// A report of the shape {"SPBluetoothDataType": [{"device_connected": [{name: {...}}]}]},
// reduced to the devices with at least one level, in report order. Never fails.
QList<DeviceBattery> parseProfiler(const QByteArray& json);
// "85 %" to 85; absent for anything that is not a whole number from 0 to 100.
std::optional<int> percent(const std::optional<QString>& text);
// "Connected · 64%", or "Connected".
QString connectedLine(const std::optional<DeviceBattery>& device);
// The device of that exact name, else the first whose name contains it or is contained in
// it (case-insensitive).
std::optional<DeviceBattery> match(const QString& name, const QList<DeviceBattery>& devices);
// The symbol of an audio device by its name ("headphones" unless it says more).
QString audioSymbol(const QString& name);

} // namespace Devices

} // namespace vetra
