#pragma once

#include "VetraCore/Bots/BotAsks.h"
#include "VetraCore/Bots/BotsLive.h"
#include "VetraCore/Bots/BotsService.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QSet>

namespace vetra {

class Connections;
class TileContext;

// Shows the questions of the companion app's bots on the notch: while the bots feature is
// on and the companion app is here it follows the bots live (its own bots service and
// watcher over the same sources as the panel's) and raises each new question once as an
// ask card, "Open" taking the user to that bot. Main thread.
class DuzaZedAsks : public QObject, public BotsLiveTarget {
    Q_OBJECT
public:
    struct Deps {
        TileContext* ctx = nullptr;                         // required: the panel whose notch asks
        QString home;                                       // default: the user's home folder
        QString dataHome;                                   // default: DuzaZedApp::dataHome()
        std::function<QString()> appFolder;                 // default: the connection's setting
        std::function<std::optional<QString>()> setting;    // the bridge-path setting
        std::function<QCoro::Task<bool>(QString url)> open; // default: DuzaZedApp::open
        decltype(BotsLive::Deps::watch) watch;              // default: BotsFolderWatch
        std::function<double()> now;                        // default: the wall clock
    };

    explicit DuzaZedAsks(Deps deps, QObject* parent = nullptr);
    ~DuzaZedAsks() override;
    // What the running app follows the bots with: the companion app's folder and the bridge
    // file from the connection's settings in `hub` (which outlives the asks), as the panel's
    // bots read them.
    static Deps forApp(Connections& hub);

    // Begins following the bots, when the feature is on and the companion app is here.
    void start();
    // Stops following and forgets what was seen.
    void stop();
    bool running() const { return live_ != nullptr; }
    BotsService* service() const { return service_.get(); }

    void send(const BotsSnapshot& snapshot) override;
    bool isDestroyed() const override { return false; }

    static constexpr double cardMs = 20'000;

private:
    void show(const BotAsks::Ask& ask);

    Deps deps_;
    std::shared_ptr<BotsService> service_;
    BotsLive* live_ = nullptr;
    double expiry_;
    std::optional<QSet<QString>> seen_;
};

} // namespace vetra
