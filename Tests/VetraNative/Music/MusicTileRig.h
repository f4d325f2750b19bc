#pragma once

// The music tile's services over stand-ins: the app's player page written down, players
// handed in by the test, a web client that answers from a script and a clock the test moves.
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "ScriptedMusic.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Platform/MediaPlayers.h"

#include <memory>
#include <QSet>

namespace vetra::test {

// Players handed in by the test, and the calls the service sends them.
class ScriptedPlayers : public MediaPlayers {
public:
    void start() override {}
    QList<MprisState> players() const override { return list; }
    void call(const QString& bus, const MprisCall& c) override { calls << bus + u' ' + c.method; }
    void tell() {
        if (onChange) onChange();
    }
    QList<MprisState> list;
    QStringList calls;
};

struct TileRig {
    TempDir dir;
    VetraStore store{dir.path()};
    FakeHTTP http;
    ScriptedPlayers players;
    ScriptedPage* page = nullptr;
    double now = MusicPeek::uptimeNow();
    std::unique_ptr<MusicService> music;
    std::unique_ptr<NowPlayingService> nowPlaying;
    // The posters' pulse, which hears nothing here.
    MusicPulse pulse{MusicPulse::Deps{}};
    TileContext ctx;

    TileRig() {
        MusicService::Deps md;
        md.store = &store;
        md.http = &http;
        auto scripted = std::make_unique<ScriptedPage>();
        page = scripted.get();
        md.page = std::move(scripted);
        md.now = [this] { return now; };
        md.panelOpen = [] { return false; };
        music = std::make_unique<MusicService>(std::move(md));
        NowPlayingService::Deps nd;
        nd.players = &players;
        nd.app = music.get();
        nd.appPlaying = &music->announced();
        nd.now = [this] { return now; };
        nowPlaying = std::make_unique<NowPlayingService>(std::move(nd));
        nowPlaying->start();
    }
    void outside(const QString& title, const QString& entry, bool playing, QSet<QString> cannot = {}) {
        MprisState s;
        s.busName = QStringLiteral("org.mpris.MediaPlayer2.") + entry;
        s.desktopEntry = entry;
        s.status = playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
        s.metadata = {{"xesam:title", title}, {"xesam:artist", QStringList{"The Band"}}, {"xesam:album", "Record"},
                      {"mpris:length", qlonglong(240'000'000)}, {"mpris:trackid", QStringLiteral("/t/1")}};
        s.positionUs = 64'000'000;
        s.at = now;
        s.canPlay = !cannot.contains("play");
        s.canPause = !cannot.contains("pause");
        s.canGoNext = !cannot.contains("next");
        s.canGoPrevious = !cannot.contains("previous");
        s.canSeek = !cannot.contains("seek");
        players.list = {s};
        players.tell();
    }
};

} // namespace vetra::test
