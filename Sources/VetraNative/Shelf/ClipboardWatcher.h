#pragma once

#include "VetraCore/Shelf/ClipHistory.h"
#include "VetraCore/Shelf/YouTubeLink.h"
#include "VetraCore/Support/ListenerList.h"

#include <functional>
#include <optional>

namespace vetra {

class Clipboard;
class VetraStore;

// Records every change of the clipboard in the history while clipboard history is on and
// the screens are on and unlocked. Changes come from the server; no timer runs. Main thread.
class ClipboardWatcher {
public:
    static QString key() { return QStringLiteral("clipboardHistory"); }

    struct Deps {
        ClipHistory* history = nullptr;
        Clipboard* clipboard = nullptr;
        VetraStore* store = nullptr;
        // The screens are on and not locked.
        std::function<bool()> screensOn;
        // The program in front (the one that copied), if known.
        std::function<std::optional<QString>()> frontApp;
    };

    explicit ClipboardWatcher(Deps deps);

    bool enabled() const { return enabled_; }
    // Starts listening to the clipboard (once).
    void start();
    // The clipboard-history switch: saved; off empties the history.
    void setEnabled(bool on);
    // Puts an entry on the clipboard and moves it to the top of the history.
    void put(const ClipEntry& entry);

    // A newly copied video link.
    std::function<void(const YouTubeLink&)> onYouTube;
    Subscription addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

private:
    void changed();

    Deps deps_;
    bool enabled_ = true;
    bool started_ = false;
    Subscription changes_;
    ListenerList<> listeners_;
};

} // namespace vetra
