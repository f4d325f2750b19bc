#pragma once

#include "VetraCore/Music/PlayerWire.h"
#include "VetraCore/Music/YouTube.h"

#include <QObject>
#include <QWebChannel>
#include <QWebEnginePage>
#include <functional>

class QWebEngineProfile;

namespace vetra {

// What the page's script world may call: one slot, taking one message. Each message is
// checked as outside input (PlayerWire::fromPage) and can only report the player's state.
class PlayerBridge : public QObject {
    Q_OBJECT
public:
    std::function<void(const PlayerEvent&)> onEvent;
    int refused() const { return refused_; }

public slots:
    void post(const QString& message);

protected:
    // The channel offers QObject's own slots too; a page asking for deleteLater() must not
    // take the bridge away.
    bool event(QEvent* e) override;

private:
    int refused_ = 0;
};

// The player page: our own small document that loads the video site's player API from the
// configured host and creates the player in it. It runs in an off-the-record profile, plays
// without a user gesture, stays on its document (navigation away is blocked, new windows
// refused, every permission request denied, downloads cancelled) and talks to the program
// only through the bridge, which lives in a script world of its own: the page's scripts and
// every frame in it (the player's own, from another origin) cannot reach it.
class PlayerWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // The page's own address; its origin is handed to the player as the embedding origin.
    static inline const QString baseUrl = QStringLiteral("https://pindle.app/");

    PlayerWebPage(QWebEngineProfile* profile, YouTubeHosts hosts, QObject* parent = nullptr);

    // Loads the document; its events then arrive through onEvent.
    void start();
    // Carries out a page command ("vetra.play()" and its kin); dropped when the page's
    // player does not exist yet or throws.
    void run(const PlayerCommand& command);

    std::function<void(const PlayerEvent&)> onEvent;
    PlayerBridge& bridge() { return bridge_; }
    // How many navigations, windows and permission requests the page was refused.
    int blocked() const { return blocked_; }

    // The document for a player API at `apiUrl`.
    static QString document(const QString& apiUrl);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    bool playerFrame(const QUrl& url) const;
    void emitEvent(const PlayerEvent& e);

    YouTubeHosts hosts_;
    PlayerBridge bridge_;
    QWebChannel channel_;
    bool loading_ = false;
    int blocked_ = 0;
};

// The off-the-record profile the player page runs in: nothing is kept on disk, the cache is
// in memory, downloads are cancelled.
QWebEngineProfile* makePlayerProfile(QObject* parent);

} // namespace vetra
