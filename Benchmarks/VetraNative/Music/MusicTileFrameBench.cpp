// One frame of the Music tile at 2x, as the panel paints it, while its poster moves: the
// record spins, the sleeve breathes and a new song lands now and then (target: under 4 ms a
// frame). Time is this thread's CPU time; the worst frame is the counter "worst_ms".
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/FrameTiming.h"
#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"

#include <QPainter>
#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

class SilentPage : public PlayerPage {
public:
    void mount() override { on_ = true; }
    void unmount() override { on_ = false; }
    bool mounted() const override { return on_; }
    void load(const QString&, double) override {}
    void cue(const QString&) override {}
    void play() override {}
    void pause() override {}
    void seek(double) override {}
    void setVolume(int) override {}
    bool on_ = false;
};

class NoPlayers : public MediaPlayers {
public:
    void start() override {}
    QList<MprisState> players() const override { return {}; }
    void call(const QString&, const MprisCall&) override {}
};

class NoWeb : public HTTPClient {
public:
    QCoro::Task<HTTPResponse> send(HTTPRequest) override { co_return HTTPResponse{404, {}, {}}; }
};

QImage poster(QColor a, QColor b) {
    QImage art(480, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&art);
    QLinearGradient g(0, 0, 480, 360);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(art.rect(), g);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(300, 160), 70, 70);
    return art;
}

void BM_MusicTileFrameWhileThePosterMoves(benchmark::State& state) {
    Theme::registerFonts();
    double now = 1000;
    FrameClock::shared().setTimeSource([&now] { return now; });
    NoWeb web;
    NoPlayers players;
    MusicService::Deps md;
    md.http = &web;
    auto page = std::make_unique<SilentPage>();
    SilentPage* shown = page.get();
    md.page = std::move(page);
    md.now = [&now] { return now * 1000; };
    MusicService music(std::move(md));
    NowPlayingService::Deps nd;
    nd.players = &players;
    nd.app = &music;
    nd.now = [&now] { return now * 1000; };
    NowPlayingService nowPlaying(std::move(nd));
    nowPlaying.start();
    TileContext ctx;
    ctx.setPanelOpen(true);
    music.setLook(MusicLook::vinyl);
    music.playLink(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("Artist - A Song With A Longer Title"), 0);
    shown->callbacks.ready();
    shown->callbacks.state(PlayerReport{1, 0, 200, QStringLiteral("Artist - A Song With A Longer Title"), {}});
    // The posters' pulse, breathing: nothing is heard here.
    MusicPulse pulse{MusicPulse::Deps{}};
    MusicTile tile(&music, &nowPlaying, pulse);
    TileFrame frame(tile, ctx, 300, nullptr);
    frame.resize(360, 300);
    frame.show();
    auto* stage = frame.findChild<PosterBackdrop*>()->stage();
    const QImage arts[2] = {poster(QColor(230, 80, 120), QColor(40, 20, 90)), poster(QColor(40, 200, 190), QColor(20, 30, 110))};
    pulse.run(true);
    bench::WidgetFrame target(frame, 2);
    double worstMs = 0;
    int n = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        // A new song every two seconds: the leave-and-land runs over the frames after it.
        if (++n % 120 == 0) {
            PosterStage::Config c = *stage->config();
            c.art = arts[(n / 120) % 2];
            c.key = QStringLiteral("song-%1").arg(n);
            stage->configure(c);
        }
        const double start = bench::threadSeconds();
        FrameClock::shared().tick();
        target.paint();
        const double took = bench::threadSeconds() - start;
        state.SetIterationTime(took);
        worstMs = std::max(worstMs, took * 1000);
    }
    state.counters["worst_ms"] = worstMs;
    pulse.run(false);
    FrameClock::shared().setTimeSource({});
}
BENCHMARK(BM_MusicTileFrameWhileThePosterMoves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
