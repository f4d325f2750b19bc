// The notch on the desktops the user chose: hidden as a whole on the others.
#include "VetraNative/Notch/NotchController.h"

namespace vetra {

void NotchController::desktopsChanged() {
    const DesktopChoice choice = deps_.desktopChoice ? deps_.desktopChoice() : DesktopChoice{};
    const QList<Desktops::Display> displays = deps_.displays ? deps_.displays() : QList<Desktops::Display>{};
    const auto key = deps_.notchDisplay ? deps_.notchDisplay() : std::nullopt;
    setOffDesktop(!choice.shows(Desktops::display(key, displays)));
}

void NotchController::setOffDesktop(bool off) {
    if (off == offDesktop_) return;
    offDesktop_ = off;
    if (deps_.log)
        deps_.log(QStringLiteral("desktops: notch ") + (off ? QStringLiteral("hidden on") : QStringLiteral("back on")) +
                  QStringLiteral(" this desktop"));
    if (!off) {
        emit desktopShown(true);
        if (!away_.tucked()) showHeld();
        if ((!island_ || has(IslandMode::collapsed)) && shelfShows()) showShelf();
        return;
    }
    if (has(IslandMode::expanded)) collapse();
    if (shelf_.summoned) shelfSend(ShelfPeekState::Event::of(ShelfPeekState::Event::Kind::dismiss));
    if (has(IslandMode::peek)) tuckPeek();
    // The window's show and hide events let the island re-check its pointer watch.
    emit desktopShown(false);
}

} // namespace vetra
