#pragma once

#include <array>
#include <optional>
#include <QMap>
#include <QString>

namespace vetra {

// The user's nine choices of how the island moves. Stored as one object of strings under "motion".
struct MotionSettings {
    enum class Bounce { none, subtle, island, playful };
    enum class Speed { relaxed, standard, snappy };
    enum class Blur { off, soft, standard, strong };
    enum class HoverOpen { instant, tenth, fifth, longer };
    enum class CloseAfter { quick, standard, slow, slowest };
    enum class PeekLength { short_, standard, long_ };
    enum class ReduceMotion { system, on, off };
    enum class OpenWith { hover, click };
    enum class Peeks { all, asksOnly };

    Bounce bounce = Bounce::island;
    Speed speed = Speed::standard;
    Blur blur = Blur::standard;
    HoverOpen hoverOpen = HoverOpen::instant;
    CloseAfter closeAfter = CloseAfter::standard;
    PeekLength peekLength = PeekLength::standard;
    ReduceMotion reduceMotion = ReduceMotion::system;
    OpenWith openWith = OpenWith::hover;
    Peeks peeks = Peeks::all;

    // Reads the nine keys; a missing key or a value that is not exactly a raw value keeps the default.
    static MotionSettings fromRecord(const QMap<QString, QString>& record);
    // Exactly the nine keys, each mapped to its field's raw value.
    QMap<QString, QString> record() const;

    bool operator==(const MotionSettings&) const = default;
};

// Every case in settings-page order.
inline constexpr std::array allBounces{MotionSettings::Bounce::none, MotionSettings::Bounce::subtle,
                                       MotionSettings::Bounce::island, MotionSettings::Bounce::playful};
inline constexpr std::array allSpeeds{MotionSettings::Speed::relaxed, MotionSettings::Speed::standard,
                                      MotionSettings::Speed::snappy};
inline constexpr std::array allBlurs{MotionSettings::Blur::off, MotionSettings::Blur::soft,
                                     MotionSettings::Blur::standard, MotionSettings::Blur::strong};
inline constexpr std::array allHoverOpens{MotionSettings::HoverOpen::instant,
                                          MotionSettings::HoverOpen::tenth, MotionSettings::HoverOpen::fifth,
                                          MotionSettings::HoverOpen::longer};
inline constexpr std::array allCloseAfters{
    MotionSettings::CloseAfter::quick, MotionSettings::CloseAfter::standard, MotionSettings::CloseAfter::slow,
    MotionSettings::CloseAfter::slowest};
inline constexpr std::array allPeekLengths{MotionSettings::PeekLength::short_,
                                           MotionSettings::PeekLength::standard,
                                           MotionSettings::PeekLength::long_};
inline constexpr std::array allReduceMotions{MotionSettings::ReduceMotion::system,
                                             MotionSettings::ReduceMotion::on,
                                             MotionSettings::ReduceMotion::off};
inline constexpr std::array allOpenWiths{MotionSettings::OpenWith::hover, MotionSettings::OpenWith::click};
inline constexpr std::array allPeeks{MotionSettings::Peeks::all, MotionSettings::Peeks::asksOnly};

QString rawValue(MotionSettings::Bounce v);
QString rawValue(MotionSettings::Speed v);
QString rawValue(MotionSettings::Blur v);
QString rawValue(MotionSettings::HoverOpen v);
QString rawValue(MotionSettings::CloseAfter v);
QString rawValue(MotionSettings::PeekLength v);
QString rawValue(MotionSettings::ReduceMotion v);
QString rawValue(MotionSettings::OpenWith v);
QString rawValue(MotionSettings::Peeks v);

std::optional<MotionSettings::Bounce> parseBounce(const QString& raw);
std::optional<MotionSettings::Speed> parseSpeed(const QString& raw);
std::optional<MotionSettings::Blur> parseBlur(const QString& raw);
std::optional<MotionSettings::HoverOpen> parseHoverOpen(const QString& raw);
std::optional<MotionSettings::CloseAfter> parseCloseAfter(const QString& raw);
std::optional<MotionSettings::PeekLength> parsePeekLength(const QString& raw);
std::optional<MotionSettings::ReduceMotion> parseReduceMotion(const QString& raw);
std::optional<MotionSettings::OpenWith> parseOpenWith(const QString& raw);
std::optional<MotionSettings::Peeks> parsePeeks(const QString& raw);

} // namespace vetra
