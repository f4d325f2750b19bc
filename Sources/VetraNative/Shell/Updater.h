#pragma once

#include "VetraCore/Notch/FirstRun.h"

namespace vetra {

// Software updates come from the system's package manager on Linux, so the app's own
// updater reports itself unavailable: no offer, no check, no update card. One a run, owned
// by the app's delegate, which hands its check to the menu and its choice to the cards.
class Updater {
public:
    static bool available() { return false; }
    // Logs once that updates are left to the package manager.
    void start();
    void checkForUpdates() {}
    // Records the answer to the update question; there are no switches of our own to set.
    void setChoice(UpdateChoice choice);

private:
    bool started_ = false;
};

} // namespace vetra
