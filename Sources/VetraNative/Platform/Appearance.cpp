#include "VetraNative/Platform/Appearance.h"

namespace vetra {

void FakeAppearance::setDark(bool dark) {
    if (state_.dark == dark) return;
    state_.dark = dark;
    emit schemeChanged();
}

void FakeAppearance::setAccent(std::optional<QColor> accent) {
    if (state_.accent == accent) return;
    state_.accent = accent;
    emit displayOptionsChanged();
}

void FakeAppearance::setAnimations(std::optional<bool> animations) {
    if (state_.animations == animations) return;
    state_.animations = animations;
    emit displayOptionsChanged();
}

} // namespace vetra
