#pragma once

#include "VetraCore/Home/HomeTypes.h"

#include <QHash>
#include <QSet>

namespace vetra {

// The pure rules of the Home card: which devices get a cell and in what order (the rooms and
// devices the user switches most first), what counts as on, the words under a device's name,
// the header's temperature and humidity line, and the Echo volume steps.
namespace HomeCardRules {

// Every kind but sensor: sensors only feed the meta line.
const QSet<DeviceKind>& toggles();
// "on", "open", "playing", "heat" or "cool", exactly.
bool isOn(const Device& device);
// "Off"/"Closed", "Open", "80%", "24°C", a fan's speed, else "On".
QString stateWord(const Device& device, bool on);
// "Waiting for approval", or the room (unless the name holds it) and the state word.
QString sub(const Device& device, bool on, bool waiting);
// The devices that get a cell, rooms by their total taps then name, devices by their own
// taps then name; ties keep their order.
QList<Device> ordered(const QList<Device>& devices, const QSet<QString>& echoIds, const QHash<QString, int>& usage);
// "demo home", "not connected", or the first temperature and humidity readings ("24.5°C · 61%").
QString meta(const QList<Device>& devices, HomeBackend backend);
// A volume stepped and snapped to tenths within 0...1.
double nudged(double level, double step);

// The joiner of every line of the card.
inline const QString dot = QStringLiteral(" \u00B7 ");

} // namespace HomeCardRules

} // namespace vetra
