#include "VetraNative/Terminal/WindowActivator.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/X11Connection.h"

namespace vetra {

namespace {

// EWMH over the process's X connection: the window whose _NET_WM_PID matches is handed to
// the window manager with a _NET_ACTIVE_WINDOW request, as a pager would on the user's click.
// Runs on the terminal queue's thread; the connection takes requests from any thread.
class X11WindowActivator final : public WindowActivator {
public:
    bool activate(const QList<qint32>& pids) override {
        if (pids.isEmpty()) return false;
        const auto x = X11Connection::shared();
        if (!x->available()) {
            VLOG(QStringLiteral("terminal: no X11 display to raise a window on"));
            return false;
        }
        const auto window = x->topWindowOf(pids);
        return window && x->raise(*window);
    }
};

} // namespace

std::shared_ptr<WindowActivator> WindowActivator::system() { return std::make_shared<X11WindowActivator>(); }

} // namespace vetra
