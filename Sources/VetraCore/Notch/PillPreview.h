#pragma once

#include <array>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// Short scripted demonstrations the real pill plays when a notch setting changes.
namespace PillPreview {

enum class Setting {
    width,
    placement,
    barsSit,
    style,
    dances,
    clock,
    theme,
    mono,
    hideFullscreen,
    hideSharing,
    headphones,
    musicSources,
    callPill,
    look,
    bubble,
    motion,
    skin
};
inline constexpr std::array allSettings{Setting::width,       Setting::placement,  Setting::barsSit,
                                        Setting::style,       Setting::dances,     Setting::clock,
                                        Setting::theme,       Setting::mono,       Setting::hideFullscreen,
                                        Setting::hideSharing, Setting::headphones, Setting::musicSources,
                                        Setting::callPill,    Setting::look,       Setting::bubble,
                                        Setting::motion,      Setting::skin};
QString rawValue(Setting setting);
std::optional<Setting> parseSetting(const QString& raw);

struct Demo {
    bool music = false;
    int agents = 0;
    bool asking = false;
    bool timer = false;
    bool call = false;
    bool tucked = false;
    bool peek = false;
    bool open = false;

    static Demo empty() { return {}; }
    bool operator==(const Demo&) const = default;
};

struct Step {
    double at = 0;            // milliseconds from the start of the run
    std::optional<Demo> demo; // none ends the run
    bool operator==(const Step&) const = default;
};

inline constexpr double holdMs = 2800;

QList<Step> script(Setting setting);

struct Run {
    QList<Step> steps;
    double startedAt = 0;

    static Run of(Setting setting, double at) { return {script(setting), at}; }
    std::optional<Demo> demo(double now) const;
    std::optional<double> next(double now) const;
    double endsAt() const;
    bool operator==(const Run&) const = default;
};

} // namespace PillPreview

} // namespace vetra
