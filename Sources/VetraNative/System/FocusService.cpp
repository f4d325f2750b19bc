#include "VetraNative/System/FocusService.h"

#include "VetraNative/Platform/DesktopFocus.h"

#include <QCoroTask>

namespace vetra {

FocusService::FocusService(std::shared_ptr<DesktopFocus> desktop, QObject* parent)
    // Which desktop this is is known at once; whether it is on needs a read.
    : QObject(parent), desktop_(std::move(desktop)), status_(Status::notDetermined) {}

QString FocusService::sentence(Status status, std::optional<bool> focused) {
    switch (status) {
    case Status::restricted: return QStringLiteral("Not available on this desktop");
    case Status::denied: return QStringLiteral("Not allowed by the desktop");
    case Status::authorised:
        if (!focused) return QStringLiteral("The desktop does not say");
        return *focused ? QStringLiteral("Do Not Disturb is on") : QStringLiteral("Do Not Disturb is off");
    case Status::notDetermined: break;
    }
    return QStringLiteral("Not read yet");
}

QString FocusService::sentence() const { return sentence(status_, focused_); }

void FocusService::read() {
    if (!desktop_) return;
    QCoro::connect(desktop_->read(), this, [this](const DesktopFocus::Reading& r) {
        const Status status = r.available ? Status::authorised : Status::restricted;
        const std::optional<bool> focused = r.available ? r.focused : std::nullopt;
        if (status == status_ && focused == focused_) return;
        status_ = status;
        focused_ = focused;
        emit changed();
    });
}

} // namespace vetra
