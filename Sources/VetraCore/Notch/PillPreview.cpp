#include "VetraCore/Notch/PillPreview.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace PillPreview {

namespace {
constexpr EnumRow<Setting> kNames[] = {{Setting::width, "width"},
                                       {Setting::placement, "placement"},
                                       {Setting::barsSit, "barsSit"},
                                       {Setting::style, "style"},
                                       {Setting::dances, "dances"},
                                       {Setting::clock, "clock"},
                                       {Setting::theme, "theme"},
                                       {Setting::mono, "mono"},
                                       {Setting::hideFullscreen, "hideFullscreen"},
                                       {Setting::hideSharing, "hideSharing"},
                                       {Setting::headphones, "headphones"},
                                       {Setting::musicSources, "musicSources"},
                                       {Setting::callPill, "callPill"},
                                       {Setting::look, "look"},
                                       {Setting::bubble, "bubble"},
                                       {Setting::motion, "motion"},
                                       {Setting::skin, "skin"}};

Demo music(int agents = 0, bool asking = false) {
    Demo d;
    d.music = true;
    d.agents = agents;
    d.asking = asking;
    return d;
}
Demo with(bool Demo::*flag) {
    Demo d;
    d.*flag = true;
    return d;
}
Step end(double at) { return {at, std::nullopt}; }
} // namespace

QString rawValue(Setting setting) { return rawText(kNames, setting); }

std::optional<Setting> parseSetting(const QString& raw) { return parseText(kNames, raw); }

QList<Step> script(Setting setting) {
    switch (setting) {
    case Setting::placement:
    case Setting::barsSit:
    case Setting::theme:
    case Setting::mono:
        return {{0, music(2)}, end(holdMs)};
    case Setting::dances:
    case Setting::musicSources:
        return {{0, music()}, end(holdMs)};
    case Setting::style:
    case Setting::clock:
        return {{0, Demo::empty()}, end(holdMs)};
    case Setting::callPill:
        return {{0, with(&Demo::call)}, end(holdMs)};
    case Setting::look:
        return {{0, music(2, true)}, end(holdMs)};
    case Setting::headphones:
        return {{0, with(&Demo::peek)}, end(2600)};
    case Setting::width:
    case Setting::bubble:
        return {{0, music()}, {700, music(1)}, {2500, music()}, {3200, Demo::empty()}, end(3500)};
    case Setting::motion:
    case Setting::skin:
        return {{0, with(&Demo::open)},
                {1300, Demo::empty()},
                {1900, with(&Demo::peek)},
                {3200, Demo::empty()},
                end(3500)};
    case Setting::hideFullscreen:
    case Setting::hideSharing:
        return {{0, Demo::empty()}, {500, with(&Demo::tucked)}, {1800, Demo::empty()}, end(2600)};
    }
    return {};
}

std::optional<Demo> Run::demo(double now) const {
    if (steps.isEmpty()) return std::nullopt;
    const double t = now - startedAt;
    const Step* current = &steps.first();
    for (const Step& s : steps)
        if (s.at <= t) current = &s;
    return current->demo;
}

std::optional<double> Run::next(double now) const {
    const double t = now - startedAt;
    for (const Step& s : steps)
        if (s.at > t) return startedAt + s.at;
    return std::nullopt;
}

double Run::endsAt() const { return steps.isEmpty() ? startedAt : startedAt + steps.last().at; }

} // namespace PillPreview

} // namespace vetra
