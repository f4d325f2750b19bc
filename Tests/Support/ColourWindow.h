#pragma once

// A window of one colour, as another program's window would be: made by the server with the
// screen's own visual and colormap and painted by its background, so no toolkit of ours draws
// it; without a frame, so its colour reaches where it was placed; active once made.
#include "VetraNative/Platform/X11Connection.h"

#include <QElapsedTimer>
#include <QRect>
#include <QRgb>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace vetra::test {

class ColourWindow {
public:
    ColourWindow(const QRect& r, QRgb colour, bool fullScreen = false) {
        const auto x = X11Connection::shared();
        xcb_connection_t* c = x->xcb();
        window_ = xcb_generate_id(c);
        const uint32_t values[] = {colour & 0xffffffu, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x->root(), int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // No frame, so the colour reaches the screen's top edge; placed where it was asked.
        const uint32_t motif[] = {2, 0, 0, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x->atom("_MOTIF_WM_HINTS"), x->atom("_MOTIF_WM_HINTS"),
                            32, 5, motif);
        // WM_NORMAL_HINTS: the user's position and size (flags 1 and 2), the rest unset.
        uint32_t hints[18] = {1u | 2u, uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        if (fullScreen) setFullScreen(true);
        xcb_map_window(c, window_);
        x->flush();
        activate();
    }
    ~ColourWindow() {
        const auto x = X11Connection::shared();
        xcb_destroy_window(x->xcb(), window_);
        x->flush();
    }
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;

    xcb_window_t window() const { return window_; }
    bool active() { return X11Connection::shared()->activeWindow() == window_; }
    // Whether it is active, asked again now and then while it is not: a manager drops an
    // activation asked for before it has taken the window in, which on a loaded machine can
    // come a while after the map. For waiting on the window to come up active, not for
    // checking that it stayed so.
    bool becameActive() {
        if (active()) return true;
        if (!asked_.isValid() || asked_.elapsed() >= 250) activate();
        return false;
    }
    bool fullScreen() {
        const auto x = X11Connection::shared();
        return x->windowStates(window_).contains(x->atom("_NET_WM_STATE_FULLSCREEN"));
    }
    void activate() {
        asked_.start();
        const auto x = X11Connection::shared();
        xcb_ewmh_request_change_active_window(x->ewmh(), x->screenNumber(), window_, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              XCB_CURRENT_TIME, XCB_NONE);
        x->flush();
    }
    // As a program asks for it: the state written before the first map, asked of the window
    // manager after.
    void setFullScreen(bool on) {
        const auto x = X11Connection::shared();
        const xcb_atom_t state = x->atom("_NET_WM_STATE_FULLSCREEN");
        if (!mapped_) {
            xcb_ewmh_set_wm_state(x->ewmh(), window_, on ? 1 : 0, const_cast<xcb_atom_t*>(&state));
            mapped_ = true;
        } else {
            xcb_ewmh_request_change_wm_state(x->ewmh(), x->screenNumber(), window_,
                                             on ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE, state, XCB_ATOM_NONE,
                                             XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
        }
        x->flush();
    }

private:
    xcb_window_t window_ = XCB_NONE;
    QElapsedTimer asked_;
    bool mapped_ = false;
};

} // namespace vetra::test
