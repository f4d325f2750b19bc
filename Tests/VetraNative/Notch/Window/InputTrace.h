#pragma once

// What became of a click the widget never heard: the button and crossing events Qt's own
// connection read, the mouse events the app handed out, and whether another client held
// the pointer. Said in a failure's message, so a rare loss on a busy machine tells its story.
#include "VetraNative/Platform/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace vetra::test {

class InputTrace : public QObject, public QAbstractNativeEventFilter {
public:
    InputTrace() {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputTrace() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        std::ostringstream line;
        switch (e->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
            line << ((e->response_type & 0x7f) == XCB_BUTTON_PRESS ? "x press " : "x release ") << int(b->detail)
                 << " on " << std::hex << b->event << std::dec << " at " << b->event_x << "," << b->event_y
                 << " t" << b->time;
            break;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_enter_notify_event_t*>(e);
            line << ((e->response_type & 0x7f) == XCB_ENTER_NOTIFY ? "x enter " : "x leave ") << std::hex
                 << c->event << std::dec << " mode " << int(c->mode) << " detail " << int(c->detail);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            line << "x configure " << std::hex << c->window << std::dec << ((e->response_type & 0x80) ? " sent " : " ")
                 << c->x << "," << c->y << " " << c->width << "x" << c->height;
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* r = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
            line << "x reparent " << std::hex << r->window << " into " << r->parent << std::dec << " at " << r->x << ","
                 << r->y;
            break;
        }
        case XCB_GE_GENERIC: {
            const auto* g = reinterpret_cast<const xcb_input_button_press_event_t*>(e);
            if (g->event_type != XCB_INPUT_BUTTON_PRESS && g->event_type != XCB_INPUT_BUTTON_RELEASE) return false;
            line << (g->event_type == XCB_INPUT_BUTTON_PRESS ? "xi press " : "xi release ") << g->detail << " device "
                 << g->deviceid << " from " << g->sourceid << " on " << std::hex << g->event << std::dec << " at "
                 << (g->event_x >> 16) << "," << (g->event_y >> 16) << " root " << (g->root_x >> 16) << ","
                 << (g->root_y >> 16) << " t" << g->time;
            break;
        }
        case XCB_UNMAP_NOTIFY: line << "x unmap " << std::hex << reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window; break;
        case XCB_MAP_NOTIFY: line << "x map " << std::hex << reinterpret_cast<const xcb_map_notify_event_t*>(e)->window; break;
        default: return false;
        }
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY || (e->response_type & 0x7f) == XCB_REPARENT_NOTIFY)
            places_.push_back(line.str());
        note(line.str());
        return false;
    }

    bool eventFilter(QObject* to, QEvent* event) override {
        const auto t = event->type();
        if (t == QEvent::Move && (to->isWindowType() || (to->isWidgetType() && static_cast<QWidget*>(to)->isWindow()))) {
            const auto* m = static_cast<QMoveEvent*>(event);
            std::ostringstream line;
            line << "qt move of " << to->metaObject()->className() << " from " << m->oldPos().x() << ","
                 << m->oldPos().y() << " to " << m->pos().x() << "," << m->pos().y();
            places_.push_back(line.str());
            return false;
        }
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease) return false;
        std::ostringstream line;
        line << (t == QEvent::MouseButtonPress ? "qt press to " : "qt release to ") << to->metaObject()->className();
        if (!to->objectName().isEmpty()) line << " '" << to->objectName().toStdString() << "'";
        if (auto* w = qobject_cast<QWidget*>(to)) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            line << " at " << at.x() << "," << at.y() << (w->isWindow() ? " (a window)" : "");
        }
        note(line.str());
        return false;
    }

    // Whether another client holds the pointer: our own grab is refused while one does.
    static std::string pointerHeld(X11Connection& x) {
        auto* reply = xcb_grab_pointer_reply(
            x.xcb(),
            xcb_grab_pointer(x.xcb(), 0, x.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                             XCB_CURRENT_TIME),
            nullptr);
        const int status = reply ? reply->status : -1;
        free(reply);
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_pointer(x.xcb(), XCB_CURRENT_TIME);
            x.flush();
            return "no one held the pointer";
        }
        return status == XCB_GRAB_STATUS_ALREADY_GRABBED ? "another client held the pointer"
               : status == XCB_GRAB_STATUS_FROZEN        ? "the pointer was frozen by a grab"
                                                         : "the grab test failed (" + std::to_string(status) + ")";
    }

    // Where the window is on the server, beside where Qt has it.
    static std::string placeOf(X11Connection& x, QWidget* window) {
        const auto id = xcb_window_t(window->winId());
        auto* at = xcb_translate_coordinates_reply(x.xcb(), xcb_translate_coordinates(x.xcb(), id, x.root(), 0, 0), nullptr);
        std::ostringstream s;
        s << "the server has the window at ";
        if (at) s << at->dst_x << "," << at->dst_y;
        free(at);
        const QRect qt = window->geometry();
        s << ", Qt at " << qt.x() << "," << qt.y() << " " << qt.width() << "x" << qt.height();
        if (QWindow* handle = window->windowHandle()) {
            const QRect g = handle->geometry();
            const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
            s << ", its window at " << g.x() << "," << g.y() << " (frame " << handle->framePosition().x() << ","
              << handle->framePosition().y() << ", origin " << origin.x() << "," << origin.y() << ")";
        }
        return s.str();
    }

    // The widget and each one it sits in: where, how big, whether it draws, its mask, and
    // what the window finds under the widget's middle.
    static std::string chainOf(QWidget* widget) {
        std::ostringstream s;
        if (!widget) return "the widget is gone";
        QWidget* top = widget->window();
        const QPoint middle = widget->mapTo(top, widget->rect().center());
        QWidget* found = top->childAt(middle);
        s << "under its middle " << middle.x() << "," << middle.y() << " the window finds "
          << (found ? found->metaObject()->className() : "nothing");
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            const QRect g = w->geometry();
            s << "\n    " << w->metaObject()->className() << " " << g.x() << "," << g.y() << " " << g.width() << "x"
              << g.height() << (w->isVisible() ? "" : " hidden")
              << (w->testAttribute(Qt::WA_TransparentForMouseEvents) ? " clickthrough" : "");
            if (!w->mask().isEmpty()) {
                const QRect m = w->mask().boundingRect();
                s << " mask " << m.x() << "," << m.y() << " " << m.width() << "x" << m.height();
            }
            if (w->isWindow()) break;
        }
        return s.str();
    }

    std::string story() const {
        std::ostringstream all;
        for (const auto& line : places_) all << "\n  " << line;
        all << "\n  ...";
        for (const auto& line : lines_) all << "\n  " << line;
        return all.str();
    }
    void clear() { lines_.clear(); }

private:
    void note(std::string line) {
        if (lines_.size() > 80) lines_.erase(lines_.begin());
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines_;
    std::vector<std::string> places_;
};

} // namespace vetra::test
