// Cost of the setup window's pages: building each page's body offscreen (its widgets laid out
// at the window's width), and switching the setup home to a page up to its first painted
// frame at 2x.
#include "VetraCore/Setup/SetupPages.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace vetra;

namespace {

// Every file the pages touch goes into a folder of the run's own.
void privateFolders() {
    static QTemporaryDir dir;
    ::setenv("HOME", dir.path().toUtf8().constData(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8().constData(), 1);
    ::setenv("VETRA_DATA_DIR", (dir.path() + "/vetra").toUtf8().constData(), 1);
    ::setenv("VETRA_VAULT", "memory", 1);
}

Setup::Page pageAt(int64_t index) { return Setup::allPages()[int(index)]; }

void layOut(QWidget* w) {
    w->resize(760, 2000);
    if (w->layout()) w->layout()->activate();
    QApplication::sendPostedEvents();
}

// One model over no run for every measure, as a setup window has one; kept to the end.
SetupModel& benchModel() {
    static auto* model = new SetupModel(SetupModel::Deps{});
    return *model;
}

void BM_BuildPage(benchmark::State& state) {
    privateFolders();
    Theme::registerFonts();
    SetupModel& model = benchModel();
    model.reloadConnections();
    SetupNav nav;
    const Setup::Page page = pageAt(state.range(0));
    state.SetLabel(Setup::rawValue(page).toStdString());
    // The first build of a page loads fonts, icons and services once; it is not measured.
    delete SetupHome::makePage(page, nav, model, nullptr);
    for (auto _ : state) {
        QWidget* body = SetupHome::makePage(page, nav, model, nullptr);
        layOut(body);
        benchmark::DoNotOptimize(body);
        state.PauseTiming();
        delete body;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildPage)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// A press in the sidebar up to the page area's first frame: the new page built, laid out and
// painted (the sidebar repaints only its two items). At the screen's own scale (1) and at 2x.
void switchToPage(benchmark::State& state, double scale) {
    privateFolders();
    Theme::registerFonts();
    SetupModel& model = benchModel();
    model.reloadConnections();
    SetupNav nav;
    SetupHome home(model, nav);
    home.resize(1040, 720);
    const Setup::Page page = pageAt(state.range(0));
    state.SetLabel(Setup::rawValue(page).toStdString());
    const QString other = page == Setup::Page::general ? QStringLiteral("truth") : QStringLiteral("general");
    QWidget* area = home.scroll();
    QImage image(area->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        state.PauseTiming();
        nav.show(other);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        image.fill(Qt::transparent);
        state.ResumeTiming();
        nav.show(Setup::rawValue(page));
        if (home.layout()) home.layout()->activate();
        area->render(&image, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SwitchToPageFirstFrame(benchmark::State& state) { switchToPage(state, 1); }
BENCHMARK(BM_SwitchToPageFirstFrame)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

void BM_SwitchToPageFirstFrame2x(benchmark::State& state) { switchToPage(state, 2); }
BENCHMARK(BM_SwitchToPageFirstFrame2x)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

} // namespace


VETRA_OFFSCREEN_BENCHMARK_MAIN();
