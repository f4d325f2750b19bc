// From a battery change told by the power supply to the system tile's body showing it: the
// reading, its events and the body's rebuild (offscreen).
#include "Support/OffscreenMain.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraNative/System/Views/SystemTile.h"
#include "VetraNative/Platform/PowerSupply.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/Platform/DesktopFocus.h"

#include <benchmark/benchmark.h>
#include <QCoroTask>

using namespace vetra;

namespace {

class BenchSupply : public PowerSupply {
public:
    void start() override {}
    QVariantMap battery() const override { return description; }
    Subscription onBatteryChanged(std::function<void()> l) override { return listeners.add(std::move(l)); }
    QCoro::Task<QList<DeviceBattery>> devices() override { co_return QList<DeviceBattery>{}; }
    QVariantMap description;
    ListenerList<> listeners;
};

class BenchFocus : public DesktopFocus {
public:
    QCoro::Task<Reading> read() override { co_return Reading{}; }
};

} // namespace

static void BM_PowerEventToTile(benchmark::State& state) {
    auto supply = std::make_shared<BenchSupply>();
    PowerService power(supply);
    DevicesService devices({supply, nullptr, [] { return 0.0; }});
    FocusService focus(std::make_shared<BenchFocus>());
    SystemBody body(power, devices, focus);
    body.resize(288, 300);
    int peeks = 0;
    QObject::connect(&power, &PowerService::powerEvent, &power, [&](const PowerEvent&, const PowerReading&) { ++peeks; });
    power.start();
    int level = 50;
    for (auto _ : state) {
        level = level == 50 ? 9 : 50;
        supply->description = {{QStringLiteral("Type"), QStringLiteral("InternalBattery")},
                               {QStringLiteral("Current Capacity"), level},
                               {QStringLiteral("Max Capacity"), 100},
                               {QStringLiteral("Power Source State"), QStringLiteral("Battery Power")}};
        supply->listeners.call();
        benchmark::DoNotOptimize(body.heroText());
    }
    state.counters["events"] = peeks;
}
BENCHMARK(BM_PowerEventToTile)->Unit(benchmark::kMicrosecond);

VETRA_OFFSCREEN_BENCHMARK_MAIN();
