#pragma once

#include "VetraCore/Notch/Loop.h"
#include "VetraCore/Notch/MascotMode.h"
#include "VetraCore/Notch/PillPlacement.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace vetra {

// The rules that follow from the look setting (sprite mascot or plain marks), the plain
// look's four-way agent status, and the tracks of its "working" scene.
namespace MascotLook {
inline constexpr double stripDwell = 0.35;
// Nothing stored, or anything but "professional" exactly, is the mascot look.
MascotMode parse(const std::optional<QString>& raw);
QString label(MascotMode mode);
bool showsMascot(MascotMode mode);
// The professional look always uses the minimal notch.
NotchStyle notchStyle(MascotMode mode, NotchStyle style);
// Hovering the bare strip in the professional look never opens sooner than 0.35 s.
double hoverOpenWait(MascotMode mode, double wait, bool onBareStrip);
} // namespace MascotLook

enum class PlainStatus { working, needsYou, done, quiet };
QString rawValue(PlainStatus status);
PlainStatus plainStatus(LiveActivity activity, std::optional<WaitReason> waitingFor);
inline bool pulses(PlainStatus status) { return status == PlainStatus::working; }

namespace WorkLoop {
inline constexpr double period = 3.2;
inline constexpr std::array<double, 4> lineStarts{0.06, 0.26, 0.46, 0.64};
inline constexpr std::array<double, 4> lineSpans{0.14, 0.11, 0.13, 0.09};
inline constexpr std::array<double, 4> lineLengths{0.62, 0.44, 0.7, 0.34};

// Which element of the scene a track animates: one of the four lines (0-3) or the rest.
struct Part {
    enum class Kind { line, figure, tilt, lift, glow, lines };
    Kind kind = Kind::figure;
    int line = 0;
    bool operator==(const Part&) const = default;
};
// The ten tracks of the scene drawn at `size` points (only the lift depends on it).
QList<std::pair<Part, Loop>> tracks(double size);
} // namespace WorkLoop

} // namespace vetra
