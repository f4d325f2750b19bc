#include "VetraNative/Notch/NotchCallHost.h"

#include "VetraNative/Notch/NotchController.h"

namespace vetra {

std::optional<CallPeekHost::Away> NotchCallHost::awayReason() const {
    const NotchController::Away& a = notch_.away();
    if (a.meetingByHand) return Away::meeting;
    if (a.sharing && a.hideWhileSharing && !a.shareWaived) return Away::sharing;
    if (a.fullscreen && a.hideOverFullscreen) return Away::fullscreen;
    return std::nullopt;
}

void NotchCallHost::toggleMeeting() { notch_.toggleMeeting(); }

} // namespace vetra
