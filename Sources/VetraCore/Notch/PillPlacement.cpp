#include "VetraCore/Notch/PillPlacement.h"

#include "VetraCore/Support/EnumQText.h"

#include <QJsonValue>

namespace vetra {

namespace {
constexpr EnumRow<NotchStyle> kStyles[] = {{NotchStyle::alwaysOn, "alwaysOn"}, {NotchStyle::minimal, "minimal"}};
constexpr EnumRow<PillWidth> kWidths[] = {
    {PillWidth::compact, "compact"}, {PillWidth::standard, "standard"}, {PillWidth::wide, "wide"}};
} // namespace

QString rawValue(NotchStyle style) { return rawText(kStyles, style); }
std::optional<NotchStyle> parseNotchStyle(const QString& raw) { return parseText(kStyles, raw); }

NotchStyle restStyle(NotchStyle style, bool live) {
    return style == NotchStyle::minimal && !live ? NotchStyle::minimal : NotchStyle::alwaysOn;
}

QString rawValue(PillWidth width) { return rawText(kWidths, width); }
std::optional<PillWidth> parsePillWidth(const QString& raw) { return parseText(kWidths, raw); }

std::optional<double> wing(PillWidth width) {
    switch (width) {
    case PillWidth::compact:
        return 44.0;
    case PillWidth::standard:
        return 52.0;
    case PillWidth::wide:
        return std::nullopt;
    }
    return std::nullopt;
}

QString rawValue(PillPlacement::Side side) {
    return side == PillPlacement::Side::left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<PillPlacement::Side> parseSide(const QString& raw) {
    if (raw == QLatin1String("left")) return PillPlacement::Side::left;
    if (raw == QLatin1String("right")) return PillPlacement::Side::right;
    return std::nullopt;
}

QJsonObject PillPlacement::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("faces"), rawValue(faces));
    o.insert(QStringLiteral("bars"), rawValue(bars));
    o.insert(QStringLiteral("barsOuter"), barsOuter);
    return o;
}

std::optional<PillPlacement> PillPlacement::fromJson(const QJsonObject& object) {
    const QJsonValue f = object.value(QStringLiteral("faces"));
    const QJsonValue b = object.value(QStringLiteral("bars"));
    const QJsonValue o = object.value(QStringLiteral("barsOuter"));
    if (!f.isString() || !b.isString() || !o.isBool()) return std::nullopt;
    const auto faces = parseSide(f.toString());
    const auto bars = parseSide(b.toString());
    if (!faces || !bars) return std::nullopt;
    return PillPlacement{*faces, *bars, o.toBool()};
}

PillPlacement PillPlacement::fromStored(const QJsonObject& object) {
    PillPlacement p;
    const auto side = [&](const char* key) {
        const QJsonValue v = object.value(QLatin1String(key));
        return v.isString() && v.toString() == QLatin1String("left") ? Side::left : Side::right;
    };
    p.faces = side("faces");
    p.bars = side("bars");
    const QJsonValue o = object.value(QStringLiteral("barsOuter"));
    p.barsOuter = o.isBool() ? o.toBool() : true;
    return p;
}

} // namespace vetra
