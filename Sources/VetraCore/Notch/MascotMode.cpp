#include "VetraCore/Notch/MascotMode.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<MascotMode> kModes[] = {{MascotMode::vetra, "vetra"},
                                          {MascotMode::professional, "professional"}};
} // namespace

QString rawValue(MascotMode mode) {
    const QString text = rawText(kModes, mode);
    return text.isEmpty() ? QStringLiteral("vetra") : text;
}

std::optional<MascotMode> parseMascotMode(const QString& raw) { return parseText(kModes, raw); }

} // namespace vetra
