#include "VetraNative/Notch/NotchScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace vetra::NotchScreen {

QScreen* screen() {
    if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

NotchMetrics metrics(const QScreen& screen) {
    const QRect frame = screen.geometry();
    double menuBar = NotchMetrics::reservedTop(frame.top(), screen.availableGeometry().top());
    if (menuBar == 0) menuBar = 25;
    return NotchMetrics::measure(frame.width(), 0, std::nullopt, std::nullopt, menuBar);
}

} // namespace vetra::NotchScreen
