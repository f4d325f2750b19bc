#pragma once

namespace vetra {

// Software updates come from the system's package manager on Linux, so the app's own
// updater reports itself unavailable: no offer, no check, no update card.
class Updater {
public:
    static Updater& shared();
    static bool available() { return false; }
    // Logs once that updates are left to the package manager.
    void start();
    void checkForUpdates() {}

private:
    bool started_ = false;
};

} // namespace vetra
