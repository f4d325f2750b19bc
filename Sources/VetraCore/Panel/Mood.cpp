#include "VetraCore/Panel/Mood.h"

#include <array>

namespace vetra {

namespace {
constexpr std::array<Mood, 11> allMoods{Mood::idle,    Mood::happy,   Mood::thinking, Mood::focused,
                                        Mood::sleepy,  Mood::waiting, Mood::done,     Mood::celebrate,
                                        Mood::working, Mood::tool,    Mood::error};
}

QString rawValue(Mood mood) {
    switch (mood) {
    case Mood::idle:
        return QStringLiteral("idle");
    case Mood::happy:
        return QStringLiteral("happy");
    case Mood::thinking:
        return QStringLiteral("thinking");
    case Mood::focused:
        return QStringLiteral("focused");
    case Mood::sleepy:
        return QStringLiteral("sleepy");
    case Mood::waiting:
        return QStringLiteral("waiting");
    case Mood::done:
        return QStringLiteral("done");
    case Mood::celebrate:
        return QStringLiteral("celebrate");
    case Mood::working:
        return QStringLiteral("working");
    case Mood::tool:
        return QStringLiteral("tool");
    case Mood::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<Mood> parseMood(const QString& raw) {
    for (Mood m : allMoods)
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

} // namespace vetra
