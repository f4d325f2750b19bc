// Views ask for token colours, fonts and gel pictures on every redraw; after the first
// call each should be one cache probe.
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QApplication>
#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace vetra;

static void TokenColour(benchmark::State& state) {
    const QString token = QStringLiteral("ink-blue");
    Theme::ns(token, ThemeName::dark);
    for (auto _ : state) benchmark::DoNotOptimize(Theme::ns(token, ThemeName::dark));
}
BENCHMARK(TokenColour);

static void TokenStyleColour(benchmark::State& state) {
    const TokenStyle style{QStringLiteral("surface")};
    for (auto _ : state) benchmark::DoNotOptimize(style.resolve(ThemeName::light));
}
BENCHMARK(TokenStyleColour);

static void MergedTable(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ThemeTokens::colors(ThemeName::light, ThemeStyle::colourful, Skin::eink).size());
}
BENCHMARK(MergedTable);

static void Font(benchmark::State& state) {
    Theme::registerFonts();
    for (auto _ : state) benchmark::DoNotOptimize(Theme::font(Theme::Face::text, 13, 600));
}
BENCHMARK(Font);

static void CachedGel(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GelArt::image(Gel::blue, 26, 22, std::nullopt, false));
}
BENCHMARK(CachedGel);

static void CachedSymbol(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SymbolIcons::image(QStringLiteral("play.fill"), 16, Qt::black));
}
BENCHMARK(CachedSymbol);

VETRA_OFFSCREEN_BENCHMARK_MAIN()
