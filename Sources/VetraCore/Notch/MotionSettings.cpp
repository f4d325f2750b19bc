#include "VetraCore/Notch/MotionSettings.h"

namespace vetra {

namespace {

// Raw names in case order; the enumerations are dense from 0.
template <typename E, std::size_t N> QString nameOf(E value, const char* const (&names)[N]) {
    const auto i = static_cast<std::size_t>(value);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}

template <typename E, std::size_t N>
std::optional<E> caseOf(const QString& raw, const char* const (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(names[i])) return static_cast<E>(i);
    return std::nullopt;
}

const char* const kBounce[] = {"none", "subtle", "island", "playful"};
const char* const kSpeed[] = {"relaxed", "standard", "snappy"};
const char* const kBlur[] = {"off", "soft", "standard", "strong"};
const char* const kHoverOpen[] = {"instant", "tenth", "fifth", "longer"};
const char* const kCloseAfter[] = {"quick", "standard", "slow", "slowest"};
const char* const kPeekLength[] = {"short", "standard", "long"};
const char* const kReduceMotion[] = {"system", "on", "off"};
const char* const kOpenWith[] = {"hover", "click"};
const char* const kPeeks[] = {"all", "asksOnly"};

template <typename E>
void readInto(E& field, const QMap<QString, QString>& record, const char* key,
              std::optional<E> (*parse)(const QString&)) {
    const auto it = record.constFind(QLatin1String(key));
    if (it == record.constEnd()) return;
    if (const auto v = parse(*it)) field = *v;
}

} // namespace

QString rawValue(MotionSettings::Bounce v) { return nameOf(v, kBounce); }
QString rawValue(MotionSettings::Speed v) { return nameOf(v, kSpeed); }
QString rawValue(MotionSettings::Blur v) { return nameOf(v, kBlur); }
QString rawValue(MotionSettings::HoverOpen v) { return nameOf(v, kHoverOpen); }
QString rawValue(MotionSettings::CloseAfter v) { return nameOf(v, kCloseAfter); }
QString rawValue(MotionSettings::PeekLength v) { return nameOf(v, kPeekLength); }
QString rawValue(MotionSettings::ReduceMotion v) { return nameOf(v, kReduceMotion); }
QString rawValue(MotionSettings::OpenWith v) { return nameOf(v, kOpenWith); }
QString rawValue(MotionSettings::Peeks v) { return nameOf(v, kPeeks); }

std::optional<MotionSettings::Bounce> parseBounce(const QString& raw) {
    return caseOf<MotionSettings::Bounce>(raw, kBounce);
}
std::optional<MotionSettings::Speed> parseSpeed(const QString& raw) {
    return caseOf<MotionSettings::Speed>(raw, kSpeed);
}
std::optional<MotionSettings::Blur> parseBlur(const QString& raw) {
    return caseOf<MotionSettings::Blur>(raw, kBlur);
}
std::optional<MotionSettings::HoverOpen> parseHoverOpen(const QString& raw) {
    return caseOf<MotionSettings::HoverOpen>(raw, kHoverOpen);
}
std::optional<MotionSettings::CloseAfter> parseCloseAfter(const QString& raw) {
    return caseOf<MotionSettings::CloseAfter>(raw, kCloseAfter);
}
std::optional<MotionSettings::PeekLength> parsePeekLength(const QString& raw) {
    return caseOf<MotionSettings::PeekLength>(raw, kPeekLength);
}
std::optional<MotionSettings::ReduceMotion> parseReduceMotion(const QString& raw) {
    return caseOf<MotionSettings::ReduceMotion>(raw, kReduceMotion);
}
std::optional<MotionSettings::OpenWith> parseOpenWith(const QString& raw) {
    return caseOf<MotionSettings::OpenWith>(raw, kOpenWith);
}
std::optional<MotionSettings::Peeks> parsePeeks(const QString& raw) {
    return caseOf<MotionSettings::Peeks>(raw, kPeeks);
}

MotionSettings MotionSettings::fromRecord(const QMap<QString, QString>& record) {
    MotionSettings s;
    readInto(s.bounce, record, "bounce", &parseBounce);
    readInto(s.speed, record, "speed", &parseSpeed);
    readInto(s.blur, record, "blur", &parseBlur);
    readInto(s.hoverOpen, record, "hoverOpen", &parseHoverOpen);
    readInto(s.closeAfter, record, "closeAfter", &parseCloseAfter);
    readInto(s.peekLength, record, "peekLength", &parsePeekLength);
    readInto(s.reduceMotion, record, "reduceMotion", &parseReduceMotion);
    readInto(s.openWith, record, "openWith", &parseOpenWith);
    readInto(s.peeks, record, "peeks", &parsePeeks);
    return s;
}

QMap<QString, QString> MotionSettings::record() const {
    return {
        {QStringLiteral("bounce"), rawValue(bounce)},
        {QStringLiteral("speed"), rawValue(speed)},
        {QStringLiteral("blur"), rawValue(blur)},
        {QStringLiteral("hoverOpen"), rawValue(hoverOpen)},
        {QStringLiteral("closeAfter"), rawValue(closeAfter)},
        {QStringLiteral("peekLength"), rawValue(peekLength)},
        {QStringLiteral("reduceMotion"), rawValue(reduceMotion)},
        {QStringLiteral("openWith"), rawValue(openWith)},
        {QStringLiteral("peeks"), rawValue(peeks)},
    };
}

} // namespace vetra
