#include "VetraCore/Notch/MascotMode.h"

namespace vetra {

QString rawValue(MascotMode mode) {
    switch (mode) {
    case MascotMode::vetra:
        return QStringLiteral("vetra");
    case MascotMode::professional:
        return QStringLiteral("professional");
    }
    return QStringLiteral("vetra");
}

std::optional<MascotMode> parseMascotMode(const QString& raw) {
    for (MascotMode mode : allMascotModes)
        if (raw == rawValue(mode)) return mode;
    return std::nullopt;
}

} // namespace vetra
