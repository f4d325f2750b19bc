#include "VetraCore/Theme/Skin.h"

namespace vetra {

QString rawValue(Skin skin) {
    switch (skin) {
    case Skin::og: return QStringLiteral("og");
    case Skin::apple: return QStringLiteral("apple");
    case Skin::aqua: return QStringLiteral("aqua");
    case Skin::eink: return QStringLiteral("eink");
    }
    return QStringLiteral("og");
}

std::optional<Skin> parseSkin(const QString& raw) {
    for (auto s : allSkins)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

Skin storedSkin(const std::optional<QString>& stored) {
    if (!stored) return defaultSkin;
    return parseSkin(*stored).value_or(defaultSkin);
}

QString label(Skin skin) {
    switch (skin) {
    case Skin::og: return QStringLiteral("OG");
    case Skin::apple: return QStringLiteral("Pure Apple");
    case Skin::aqua: return QStringLiteral("Aqua");
    case Skin::eink: return QStringLiteral("E-ink");
    }
    return {};
}

QString blurb(Skin skin) {
    switch (skin) {
    case Skin::og: return QStringLiteral("Pindle as it ships: soft pastel tiles and a springy notch.");
    case Skin::apple:
        return QStringLiteral("A system app: the Mac's own controls, materials, font and SF Symbols.");
    case Skin::aqua: return QStringLiteral("Mac OS X, 2002: gel buttons that pulse, pinstripes, and the Genie.");
    case Skin::eink: return QStringLiteral("A Kindle page in the notch: ink on e-paper, refreshed, not animated.");
    }
    return {};
}

} // namespace vetra
