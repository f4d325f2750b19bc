// Hover-to-open latency: from the pointer entering the collapsed pill to the first frame of
// the opening morph painted, through the island view's hover report, the notch controller
// (hover-open setting "instant") and the layer engine's frame clock. Wall time per opening.
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraCore/Panel/TileContext.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>

using namespace vetra;

namespace {

class NoKeys : public HotKeyRegistry {
public:
    bool registerHotKey(const QString&, std::function<void()>) override { return true; }
    void unregisterHotKey(const QString&) override {}
};

// Counts the island's paints.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

void HoverToFirstFrame(benchmark::State& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    auto* island = new IslandView(NotchScreen::metrics(*screen));
    NotchPanel panel(island);
    panel.place(screen->geometry(), false);
    panel.show();
    TileContext ctx;
    NoKeys keys;
    NotchController::Deps d;
    d.ctx = &ctx;
    d.keys = &keys;
    d.offscreen = true;
    NotchController c(std::move(d));
    IslandViewIsland adapter(island, &panel);
    c.setIsland(&adapter);
    island->onHover = [&](std::optional<IslandHover> part) { c.hover(part); };
    Paints paints;
    island->installEventFilter(&paints);
    const Shape pill = island->geometry().shape(IslandMode::collapsed);
    const QPointF over(pill.mid(), pill.height / 2);
    const QPointF away(2, island->height() - 2);

    for (auto _ : state) {
        // Back to the resting pill, settled, with the pointer outside.
        c.collapse();
        island->to(IslandMode::collapsed, true);
        QMouseEvent leave(QEvent::MouseMove, away, island->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(island, &leave);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const int before = paints.count;

        QElapsedTimer t;
        t.start();
        QMouseEvent enter(QEvent::MouseMove, over, island->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(island, &enter);
        while ((paints.count == before || !island->isMoving()) && t.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (island->mode() != IslandMode::expanded) state.SkipWithError("the panel did not open");
    }
}
BENCHMARK(HoverToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
