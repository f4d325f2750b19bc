// One frame of the Time and Today tiles, painted offscreen at 2x in their tile frames
// (target: under 4 ms each). With VETRA_SHOTS_DIR set, each state is also saved as a PNG,
// light and dark, for looking at.
#include "Support/ListCalendarStore.h"
#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"

#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>

using namespace vetra;

namespace {

using K = TimeAction::Kind;

void shoot(QWidget& frame, const QString& name) {
    const QByteArray dir = qgetenv("VETRA_SHOTS_DIR");
    if (dir.isEmpty()) return;
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        frame.update();
        bench::WidgetFrame f(frame, 2);
        f.image().save(QDir(QString::fromUtf8(dir)).filePath(
            name + (pref == ThemePref::light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png"))));
    }
    ThemeController::shared().choose(ThemePref::light);
}

// The app registers its bundled faces at start; so does the bench, else every font is looked
// up anew.
void fonts() {
    static const bool done = [] {
        Theme::registerFonts();
        return true;
    }();
    (void)done;
}

TimeEngine& engine() {
    static QTemporaryDir dir;
    static TimeEngine* e = [] {
        TimeEngine::Deps d;
        d.file = QDir(dir.path()).filePath(QStringLiteral("time.json"));
        return new TimeEngine(std::move(d));
    }();
    return *e;
}

void timeState(const QString& mode) {
    TimeEngine& e = engine();
    e.act({TimeAction::dismiss, TimeAction::plain(K::focusReset), TimeAction::plain(K::timerReset),
           TimeAction::plain(K::stopwatchPause), TimeAction::plain(K::stopwatchReset)});
    if (mode == QLatin1String("focus")) e.act({TimeAction::showMode(TimeState::Mode::focus), TimeAction::plain(K::focusStart)});
    if (mode == QLatin1String("timer")) e.act({TimeAction::showMode(TimeState::Mode::timer), TimeAction::timerSet(900000), TimeAction::plain(K::timerStart)});
    if (mode == QLatin1String("stopwatch")) {
        e.act({TimeAction::showMode(TimeState::Mode::stopwatch), TimeAction::plain(K::stopwatchStart)});
        for (int i = 0; i < 3; ++i) e.act(TimeAction::plain(K::stopwatchLap));
    }
    if (mode == QLatin1String("alarm")) {
        e.act(TimeAction::showMode(TimeState::Mode::alarm));
        if (e.state().alarms.isEmpty())
            e.act({TimeAction::alarmAdd(7, 0, QStringLiteral("Wake up"), {1, 2, 3, 4, 5}),
                   TimeAction::alarmAdd(18, 30, QStringLiteral("Pick up Sam"), {}),
                   TimeAction::alarmAdd(9, 15, {}, {0, 6})});
    }
}

void BM_TimeTileFrame(benchmark::State& state, const char* mode) {
    TileContext ctx;
    fonts();
    timeState(QString::fromLatin1(mode));
    IslandLiveService live{IslandLiveService::Sources{}};
    TimeTile tile(live, engine());
    if (QLatin1String(mode) == QLatin1String("editor")) {
        engine().act(TimeAction::showMode(TimeState::Mode::alarm));
        tile.draft().begin(engine().state().alarms.value(0));
    }
    if (QLatin1String(mode) == QLatin1String("ringing")) {
        engine().act({TimeAction::timerSet(5000), TimeAction::plain(K::timerStart)});
        QEventLoop loop;
        QTimer::singleShot(5300, &loop, &QEventLoop::quit);
        loop.exec();
    }
    TileFrame frame(tile, ctx, 300, nullptr);
    frame.resize(384, 300);
    frame.show();
    bench::WidgetFrame f(frame, 2);
    for (auto _ : state) f.paint();
    shoot(frame, QStringLiteral("time-") + QString::fromLatin1(mode));
}
BENCHMARK_CAPTURE(BM_TimeTileFrame, focus, "focus")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TimeTileFrame, timer, "timer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TimeTileFrame, stopwatch, "stopwatch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TimeTileFrame, alarm, "alarm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TimeTileFrame, editor, "editor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TimeTileFrame, ringing, "ringing")->Unit(benchmark::kMillisecond);

void BM_TodayTileFrame(benchmark::State& state) {
    TileContext ctx;
    fonts();
    bench::ListCalendarStore store;
    const double now = Clock::now();
    const auto add = [&](const char* id, const char* title, double start, double minutes, bool meet) {
        RawEvent e;
        e.id = EdsEventMap::refId({QStringLiteral("bench"), QString::fromLatin1(id), QString()});
        e.title = QString::fromLatin1(title);
        e.start = Gcal::iso(start);
        e.end = Gcal::iso(start + minutes * 60000);
        if (meet) e.notes = QStringLiteral("Join: https://meet.google.com/abc-defg-hij");
        store.held << e;
    };
    add("a", "Design review", now - 10 * 60000, 45, true);
    add("b", "Lunch with Priya", now + 2 * 3600000, 60, false);
    add("c", "Pilot kickoff", now + 4 * 3600000, 45, true);
    for (const char* t : {"Send the invoice", "Book the dentist", "Water the plants"}) {
        StoreTodo todo;
        todo.id = EdsEventMap::refId({QStringLiteral("list"), QString::fromLatin1(t), QString()});
        todo.listId = QStringLiteral("list");
        todo.list = QStringLiteral("Personal");
        todo.title = QString::fromLatin1(t);
        store.todos << todo;
    }
    EdsEventReader reader(store);
    DayService::Deps d;
    d.reader = &reader;
    d.panelOpen = [] { return true; };
    DayService day(d);
    QCoro::waitFor(day.refresh(true));
    TodayState::Deps deps;
    deps.day = &day;
    TodayTile tile(deps);
    TileFrame frame(tile, ctx, 420, nullptr);
    frame.resize(320, 420);
    frame.show();
    bench::WidgetFrame f(frame, 2);
    for (auto _ : state) f.paint();
    shoot(frame, QStringLiteral("today"));
}
BENCHMARK(BM_TodayTileFrame)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
