#include "VetraNative/Notch/NotchSwitches.h"

#include <array>
#include <cmath>

namespace vetra {

NotchSwitches::NotchSwitches(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    moments_.setInterval(2000);
    cycle_.setInterval(2000);
    connect(&moments_, &QTimer::timeout, this, [this] {
        if (deps_.cue && deps_.now) deps_.cue(momentAt(deps_.now()));
    });
    connect(&cycle_, &QTimer::timeout, this, [this] {
        if (deps_.cycle) deps_.cycle();
    });
}

Moment NotchSwitches::momentAt(double nowMs) {
    static constexpr std::array cycle{Moment::blink, Moment::glance, Moment::wave, Moment::cheer,
                                      Moment::alert, Moment::squash, Moment::doze,  Moment::wake};
    const double steps = std::floor(std::floor(nowMs / 1000) / 2);
    const double index = std::fmod(steps, double(cycle.size()));
    return cycle[std::size_t(index < 0 ? index + double(cycle.size()) : index)];
}

void NotchSwitches::apply() {
    if (applied_) return;
    applied_ = true;
    const auto value = deps_.value ? deps_.value(QStringLiteral("VETRA_SCREEN")) : std::nullopt;
    if (value == QStringLiteral("agents") && deps_.agentsScreen) deps_.agentsScreen();
    if (deps_.startOpen && deps_.expand) deps_.expand();
    if (!deps_.offscreen || !deps_.flag) return;
    if (deps_.flag(QStringLiteral("VETRA_FAKE_MUSIC"))) {
        fakeMusic_ = true;
        if (deps_.fakeMusic) deps_.fakeMusic();
    }
    if (deps_.flag(QStringLiteral("VETRA_MOMENTS"))) moments_.start();
    if (deps_.flag(QStringLiteral("VETRA_CYCLE"))) cycle_.start();
}

} // namespace vetra
