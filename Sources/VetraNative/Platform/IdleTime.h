#pragma once

#include <memory>
#include <optional>

namespace vetra {

class X11Connection;

// Seconds since the last keyboard or pointer input anywhere in the session, from the X
// screen-saver extension on the app's one X11 connection. Absent (unknown, never "away")
// without a display, without the extension, or when the server does not answer.
class IdleTime {
public:
    explicit IdleTime(std::shared_ptr<X11Connection> x);
    std::optional<double> seconds();

private:
    std::shared_ptr<X11Connection> x_;
    std::optional<bool> extension_;
};

} // namespace vetra
