#pragma once

namespace vetra {

// How the app's windows hand their pixels to the X server.
//
// Qt's X11 backing store shares its pixels with the server through MIT-SHM, and before it
// paints again over pixels it handed over that way it waits for a round trip to the server,
// since the server may still be reading them. That round trip wakes Qt's X reader thread and
// then the main thread again, so a small area repainted on every frame costs three wake-ups a
// frame instead of one: the panel's live marks and its rolling counts repaint a few dozen
// pixels many times a second. Without MIT-SHM, Qt copies the changed pixels through the socket
// into a pixmap on the server and never waits. For the small areas repainted while the app is
// at work that copy is cheaper than the round trip; a whole panel frame (about 1.5 MB) reaches
// the server a little later, under a millisecond on a local display.
//
// Those pixels go through the socket in one flush per repaint, a mascot's step of a busy
// agents screen about 100 KB, a whole panel frame 1.5 MB. With the system's default room for
// unsent bytes the flush fills the socket before the server has read it, and the main thread
// sleeps until the server catches up, once or twice a step. The connection is given
// room for a whole panel frame, so a flush hands its bytes over and returns.
//
// Qt takes the choice from the environment when it connects to the display, so it is made
// there for the QApplication's construction and taken out again afterwards: the programs the
// app starts (editors, terminals, the agents' tools) keep the environment they would have had.
class X11Uploads {
public:
    // Before the QApplication is made.
    X11Uploads();
    // After it is made: also widens the connection's room for unsent bytes.
    void applied();
    // The room asked for: a whole panel frame and some (the kernel gives twice what it grants,
    // and grants no more than the system allows).
    static constexpr int sendRoom = 2 << 20;
    // The room for unsent bytes on the application's X connection now; 0 without one.
    static int sendRoomNow();

    X11Uploads(const X11Uploads&) = delete;
    X11Uploads& operator=(const X11Uploads&) = delete;

private:
    // Whoever set the variable before us made the choice already (Qt only asks whether it is
    // there), and it stays theirs.
    bool ours_ = false;
};

} // namespace vetra
