// vetra-still-manager: a window manager on DISPLAY that replaces the one holding the screen,
// maps every window that asks to be mapped and loses every move and resize it is asked for,
// as a manager that is quitting while the app makes a window does with the requests that reach
// it first. It leaves, holding windows where they are, as soon as another manager replaces it.
// Its check window calls it "Still".
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "vetra-still-manager: no display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const std::string selectionName = "WM_S" + std::to_string(screenNumber);
    const xcb_atom_t selection = atom(c, selectionName.c_str());
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");

    const xcb_window_t self = xcb_generate_id(c);
    xcb_create_window(c, 0, self, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    // Replacing: the manager that holds the selection destroys its window once it let go.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t old = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (old != XCB_NONE) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, old, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_set_selection_owner(c, self, selection, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The old manager's redirect ends with it; asked again until it is free, for a minute.
    bool redirected = false;
    for (int i = 0; i < 3000 && !redirected; ++i) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
        redirected = !error;
        std::free(error);
        if (!redirected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!redirected) {
        std::fprintf(stderr, "vetra-still-manager: the screen's manager never let go\n");
        return 1;
    }
    const char title[] = "Still";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, name, utf8, 8, uint32_t(std::strlen(title)), title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_REQUEST) {
            xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t*>(e)->window);
            xcb_flush(c);
        } else if (type == XCB_SELECTION_CLEAR) {
            std::free(e);
            break;
        }
        // A configure request is dropped: the window stays where it was made.
        std::free(e);
    }
    xcb_disconnect(c);
    return 0;
}
