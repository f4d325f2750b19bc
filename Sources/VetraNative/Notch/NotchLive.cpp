#include "VetraNative/Notch/NotchLive.h"

#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchClock.h"
#include "VetraNative/Notch/NotchController.h"

#include <QPointer>

namespace vetra::NotchLive {

namespace {

struct Target {
    QPointer<IslandView> island;
    QPointer<NotchController> controller;
    QPointer<IslandLiveService> live;
    QPointer<CallWatch> calls;
    NotchClock* clock = nullptr;
};

Target& target() {
    static Target t;
    return t;
}

} // namespace

void install(IslandView* island, NotchController* controller, IslandLiveService* live, CallWatch* calls,
             NotchClock* clock) {
    target().island = island;
    target().controller = controller;
    target().live = live;
    target().calls = calls;
    target().clock = clock;
}

bool installed() { return target().island || target().controller; }

void setStyle(NotchStyle style) {
    if (auto* island = target().island.data()) island->setStyle(style);
}

void setWidth(PillWidth width) {
    if (auto* island = target().island.data()) island->setWidth(width);
}

void setPlacement(const PillPlacement& placement) {
    if (auto* island = target().island.data()) island->setPlacement(placement);
}

void setDances(bool on) {
    if (auto* island = target().island.data()) island->setDances(on);
}

void awaySettings(bool hideOverFullscreen, bool hideWhileSharing) {
    if (auto* controller = target().controller.data()) controller->awaySettings(hideOverFullscreen, hideWhileSharing);
}

void desktopsChanged() {
    if (auto* controller = target().controller.data()) controller->desktopsChanged();
}

QList<Desktops::Display> displays() {
    if (auto* controller = target().controller.data()) return controller->displays();
    return {};
}

std::optional<QString> notchDisplay() {
    if (auto* controller = target().controller.data()) return controller->notchDisplay();
    return std::nullopt;
}

void clockChanged() {
    if (installed() && target().clock) target().clock->start();
}

void callsChanged() {
    if (!installed()) return;
    if (auto* calls = target().calls.data(); calls && calls->started()) calls->evaluate();
    if (auto* live = target().live.data()) live->refresh();
}

} // namespace vetra::NotchLive
