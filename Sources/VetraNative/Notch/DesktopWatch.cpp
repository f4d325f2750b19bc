#include "VetraNative/Notch/DesktopWatch.h"

#include "VetraNative/Platform/WindowServer.h"

#include <QGuiApplication>
#include <QScreen>

namespace vetra {

DesktopWatch::DesktopWatch(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}
DesktopWatch::~DesktopWatch() = default;

void DesktopWatch::start() {
    if (started_ || !x_ || !x_->available()) return;
    started_ = true;
    listening_ = x_->listen(*this);
    x_->selectEvents(x_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    read();
}

QList<Desktops::Display> DesktopWatch::displays() const {
    return Desktops::parse(WindowServer::spaces(count_, names_, current_));
}

QString DesktopWatch::name(const QString& display) const {
    for (QScreen* screen : QGuiApplication::screens())
        if (WindowServer::displayUUID(screen) == display) return screen->name();
    const QList<Desktops::Display> list = displays();
    int place = 1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].display == display) {
            place = i + 1;
            break;
        }
    return QStringLiteral("Display %1").arg(place);
}

void DesktopWatch::read() {
    const auto current = x_->currentDesktop();
    const quint32 count = x_->desktopCount().value_or(0);
    const QStringList names = x_->desktopNames();
    if (current == current_ && count == count_ && names == names_) return;
    current_ = current;
    count_ = count;
    names_ = names;
    if (onChange) onChange();
}

void DesktopWatch::x11Event(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (e.window != x_->root()) return;
    if (e.atom == x_->atom("_NET_CURRENT_DESKTOP") || e.atom == x_->atom("_NET_NUMBER_OF_DESKTOPS") ||
        e.atom == x_->atom("_NET_DESKTOP_NAMES"))
        read();
}

} // namespace vetra
