#pragma once

#include "VetraNative/Calls/CallPeek.h"

namespace vetra {

class NotchController;

// The notch as the call card's host: why the pill is out of the way (meeting mode by hand
// first, then a share that hides it, then a full-screen app) and the meeting switch. Lives
// no longer than the controller it reads. Main thread only.
class NotchCallHost : public CallPeekHost {
public:
    explicit NotchCallHost(NotchController& notch) : notch_(notch) {}
    std::optional<Away> awayReason() const override;
    void toggleMeeting() override;

private:
    NotchController& notch_;
};

} // namespace vetra
