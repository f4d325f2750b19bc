#pragma once

#include "VetraCore/Support/ListenerList.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

class QSocketNotifier;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vetra {

// What a feature that wants X events implements. Both run on the main thread.
class X11Listener {
public:
    virtual ~X11Listener() = default;
    // Every event the connection reads: property notifies of the windows whose events were
    // selected, key presses of grabbed keys, client messages, XFixes selection notifies...
    virtual void x11Event(const xcb_generic_event_t& event) { (void)event; }
    // The display went away. Called once per listener; the connection is unusable after it.
    virtual void x11Lost() {}
};

// The process's one connection to the X server, with its atoms, its key symbols and its
// EWMH helpers. Events are read on the main thread (a socket notifier) and handed to every
// listener; a lost display is noticed once, logged once, told once to every listener and
// then no longer read. Requests may be made from any thread (xcb is thread-safe); a thread
// that waited for a reply calls `drainSoon()`, since waiting queues events the socket
// notifier will not see.
//
// It is a connection beside Qt's own on purpose. Event masks belong to a client, so what the
// features select on the root and on other programs' windows stays apart from what Qt selects
// for its windows, and Qt's event dispatch never meets events it did not ask for. It serves
// threads without a GUI event loop (the terminal queue raising a window, the permissions
// queue asking for XTest) and runs under the offscreen platform, where Qt holds no X
// connection at all. And a lost display is noticed and told to every feature here, once.
class X11Connection : public QObject {
    Q_OBJECT

public:
    // The connection to the display of the environment (DISPLAY, read through Env), made on
    // first use. Never null; without a display it is not `available()`.
    static std::shared_ptr<X11Connection> shared();
    // A connection of its own to the named display (empty: DISPLAY), for a second display or
    // a test that cuts it.
    static std::shared_ptr<X11Connection> open(const QByteArray& display);

    ~X11Connection() override;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Connected and not lost. A lost connection found here is handled as if the event loop
    // had found it (logged and told once, on the main thread).
    bool available();
    xcb_connection_t* xcb() const { return conn_; }
    int screenNumber() const { return screenNumber_; }
    xcb_window_t root() const { return root_; }
    // The EWMH atoms and requests; only while available.
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    // Interned once per name and kept; XCB_ATOM_NONE when the server cannot answer.
    xcb_atom_t atom(const QByteArray& name);
    void flush();

    // The listener is told of events until the subscription is cancelled; one added to a
    // lost connection is told of the loss at once.
    Subscription listen(X11Listener& listener);
    // Adds `mask` to what this client selects on the window (the union over every caller).
    void selectEvents(xcb_window_t window, uint32_t mask);
    // Reads queued events on the main thread's next turn. Any thread.
    void drainSoon();

    // The first keycode that types the keysym on the present layout (kept up to date when
    // the server says the keyboard mapping changed), or 0.
    xcb_keycode_t keycode(quint32 keysym);

    // EWMH helpers.
    std::optional<xcb_window_t> activeWindow();
    // The managed windows, bottom to top when the window manager keeps a stacking order.
    QList<xcb_window_t> clientList();
    // The mapped override-redirect children of the root (menus, tooltips, notifications
    // that no window manager frames), bottom to top.
    QList<xcb_window_t> unmanagedShown();
    // The topmost managed window whose frame holds the point (root coordinates), if any.
    std::optional<xcb_window_t> managedWindowAt(const QPoint& point);
    std::optional<quint32> windowPid(xcb_window_t window);
    QString windowTitle(xcb_window_t window);
    // The class half of WM_CLASS.
    QString windowClass(xcb_window_t window);
    // _NET_WM_STATE atoms of the window.
    QList<xcb_atom_t> windowStates(xcb_window_t window);
    std::optional<quint32> currentDesktop();
    std::optional<quint32> windowDesktop(xcb_window_t window);
    // _NET_WM_WINDOW_TYPE atoms of the window.
    QList<xcb_atom_t> windowTypes(xcb_window_t window);
    // _NET_NUMBER_OF_DESKTOPS and _NET_DESKTOP_NAMES (names may be fewer than desktops).
    std::optional<quint32> desktopCount();
    QStringList desktopNames();
    // The window's frame in root coordinates (the window manager's frame when it has one).
    std::optional<QRect> windowFrame(xcb_window_t window);
    // Where the window's own top-left corner is on the root window, inside any frame.
    std::optional<QPoint> windowOrigin(xcb_window_t window);
    // The pointer's position on the root window.
    std::optional<QPoint> pointer();
    // Raw button presses anywhere on the screen (XInput 2), whoever's window takes them: on
    // from the first `watchRawButtons(true)` until as many `false` calls. False when the
    // server lacks XInput 2.
    bool watchRawButtons(bool on);
    // The event is a raw button press of the pointer's first three buttons.
    bool isRawButtonPress(const xcb_generic_event_t& event);
    // The topmost managed window of the first of these processes that owns one.
    std::optional<xcb_window_t> topWindowOf(const QList<qint32>& pids);
    // Asks the window manager to activate (raise and focus) the window, as a pager does on
    // the user's click.
    bool raise(xcb_window_t window);
    // Sets _NET_WM_WINDOW_TYPE (one type atom, e.g. "_NET_WM_WINDOW_TYPE_DOCK"). Window
    // managers read it when the window is mapped, so set it before.
    void setWindowType(xcb_window_t window, const QByteArray& type);
    // Adds _NET_WM_STATE atoms: written on the window (what a window manager reads at map)
    // and asked of the window manager (what it honours once the window is managed).
    void addWindowStates(xcb_window_t window, const QList<QByteArray>& states);
    // A compositing manager owns _NET_WM_CM_Sn for this screen.
    bool compositing();
    // The class (WM_CLASS) the compositing manager gives the window that holds _NET_WM_CM_Sn
    // ("picom"), or where it gives none the window's name (WM_NAME, "xcompmgr"); empty when
    // none holds it or it names it neither way.
    QByteArray compositorClass();
    // XFixes on this connection: the number of its first event (a selection notify is that
    // plus XCB_XFIXES_SELECTION_NOTIFY), or 0 when the server lacks it. The server speaks
    // XFixes to a client only after it has said which version it knows: asked once.
    uint8_t fixesEvents();
    // Has XFixes tell every change of the selection's owner (a new owner, the owner's window
    // destroyed, its client gone) as selection notifies on the root; the number of XFixes'
    // first event, or 0 when the server cannot tell.
    uint8_t followOwner(xcb_atom_t selection);
    // Puts a window that no window manager stacks (override-redirect) on top of its siblings.
    void stackOnTop(xcb_window_t window);
    // The server answers the XTest extension (synthetic keys and clicks). Any thread.
    bool hasXTest();

private:
    explicit X11Connection(const QByteArray& display);
    void startReading();
    void drain();
    void lose();

    xcb_connection_t* conn_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t root_ = XCB_NONE;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    xcb_key_symbols_t* keysyms_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::atomic<bool> lost_ = false;
    std::mutex mutex_; // atoms_, keysyms_ and masks_, which other threads may reach
    QHash<QByteArray, xcb_atom_t> atoms_;
    QHash<xcb_window_t, uint32_t> masks_;
    int rawButtonWatchers_ = 0;
    std::optional<uint8_t> fixesEvents_;
    ListenerList<const xcb_generic_event_t&> events_;
    ListenerList<> lostListeners_;
};

} // namespace vetra
