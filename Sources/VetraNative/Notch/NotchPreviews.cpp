#include "VetraNative/Notch/NotchPreviews.h"

#include "VetraCore/System/Devices.h"
#include "VetraNative/Notch/NotchController.h"

namespace vetra {

NotchPreviews::NotchPreviews(NotchController& notch, std::function<double()> now)
    : notch_(notch), player_(*this, std::move(now)) {}

IslandView::PeekLine NotchPreviews::sampleLine() {
    // Drawn as a real device peek is: the same line for a pair of earbuds and their case.
    const QString name = QStringLiteral("AirPods Pro");
    return NotchController::deviceLine(name, DeviceBattery{name, {}, std::nullopt, 90, 85, 40});
}

bool NotchPreviews::hasIsland() const { return notch_.island() != nullptr; }

IslandMode NotchPreviews::mode() const { return notch_.island() ? notch_.island()->mode() : IslandMode::collapsed; }

void NotchPreviews::setOffDesktop(bool off) { notch_.setOffDesktop(off); }

void NotchPreviews::expand() { notch_.expand(); }

void NotchPreviews::collapse() { notch_.collapse(); }

void NotchPreviews::rest() { notch_.toRest(); }

bool NotchPreviews::realPeekShowing() const { return notch_.peekingId().has_value(); }

void NotchPreviews::setDemo(const std::optional<PillPreview::Demo>& demo) {
    if (NotchIsland* island = notch_.island()) island->setDemo(demo);
    // The preview brought the notch onto this desktop; once it is over, a desktop the user
    // left out hides it again. A panel the preview gives back keeps it, as an open panel does.
    if (!demo && !player_.previewReopen()) notch_.desktopsChanged();
}

bool NotchPreviews::awayArmed() const { return notch_.away().hasReason(); }

bool NotchPreviews::awayTucked() const { return notch_.away().tucked(); }

void NotchPreviews::setIslandAway(bool armed, bool tucked) {
    if (NotchIsland* island = notch_.island()) island->setTucked(tucked, armed);
}

void NotchPreviews::showSamplePeek() {
    NotchIsland* island = notch_.island();
    if (!island) return;
    island->setPeek(sampleLine());
    island->to(IslandMode::peek, false);
}

} // namespace vetra
