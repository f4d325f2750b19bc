#include "VetraNative/Platform/IdleTime.h"

#include "VetraNative/Platform/X11Connection.h"

#include <cstdlib>
#include <xcb/screensaver.h>

namespace vetra {

IdleTime::IdleTime(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}

std::optional<double> IdleTime::seconds() {
    if (!x_ || !x_->available()) return std::nullopt;
    xcb_connection_t* c = x_->xcb();
    if (!extension_) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
        extension_ = ext && ext->present;
    }
    if (!*extension_) return std::nullopt;
    xcb_screensaver_query_info_reply_t* info =
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, x_->root()), nullptr);
    // Waiting for a reply may have queued events the notifier cannot see.
    x_->drainSoon();
    if (!info) return std::nullopt;
    const double idle = info->ms_since_user_input / 1000.0;
    std::free(info);
    return idle;
}

} // namespace vetra
