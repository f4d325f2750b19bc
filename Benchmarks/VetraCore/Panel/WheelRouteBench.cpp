// Routes 10,000 wheel events through the router over a panel-sized tree (a row of 12
// tiles, each with a vertical list of 20 cells, and a tab strip): touchpad swipes with
// pauses and reversals, so latches start and end as in real use.
#include "VetraCore/Panel/WheelRouter.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace vetra;
using ScrollRoute::Axis;
using ScrollRoute::Metrics;

namespace {

struct Node {
    int parent = -1;
    bool vertical = false;
    bool horizontal = false;
    Metrics metrics;
};

struct Tree {
    std::vector<Node> nodes;
    std::vector<int> leaves;
    int row = 0;
    int strip = 0;

    Tree() {
        nodes.push_back({}); // root
        row = add(0, false, true, {0, 12 * 300, 800});
        strip = add(0, false, true, {0, 1200, 800});
        for (int chip = 0; chip < 12; ++chip)
            leaves.push_back(add(strip, false, false, {}));
        for (int tile = 0; tile < 12; ++tile) {
            const int frame = add(row, false, false, {});
            const int list = add(frame, true, false, {0, 2000, 400});
            for (int cell = 0; cell < 20; ++cell)
                leaves.push_back(add(add(list, false, false, {}), false, false, {}));
        }
    }
    int add(int parent, bool v, bool h, Metrics m) {
        nodes.push_back({parent, v, h, m});
        return int(nodes.size()) - 1;
    }
};

void BM_RouteWheelEvents(benchmark::State& state) {
    Tree tree;
    std::size_t pointer = 0;
    WheelPanel<int> panel;
    panel.open = true;
    panel.screen = QStringLiteral("workspace");
    panel.view = {
        [&](const int& n) -> std::optional<int> {
            const int p = tree.nodes[std::size_t(n)].parent;
            return p < 0 ? std::nullopt : std::optional<int>(p);
        },
        [&](const int& n, Axis a) {
            const Node& node = tree.nodes[std::size_t(n)];
            return a == Axis::x ? node.horizontal : node.vertical;
        },
        [&](const int& n, Axis) { return tree.nodes[std::size_t(n)].metrics; },
        [](const int&) { return false; },
        [](const int& a, const int& b) { return a == b; },
    };
    panel.route = [&] { return ScrollRoute::Route<int>{tree.row, {tree.strip}}; };
    panel.hit = [&] { return std::optional<int>(tree.leaves[pointer % tree.leaves.size()]); };
    panel.movable = [](const int&) { return true; };

    double moves = 0;
    for (auto _ : state) {
        WheelRouter<int> router;
        double now = 0;
        for (int i = 0; i < 10000; ++i) {
            // Bursts of 25 events 16 ms apart, a pause, the next burst elsewhere.
            const bool newBurst = i % 25 == 0;
            now += newBurst ? 300 : 16;
            if (newBurst)
                ++pointer;
            const double sign = (i / 25) % 3 == 0 ? 1 : -1;
            const WheelInput input = (i / 25) % 2 == 0 ? WheelInput{{0, sign * 6}, {}}
                                                       : WheelInput{{sign * 6, 1}, {}};
            const auto outcome = router.handle(input, now, panel);
            if (outcome.move)
                ++moves, tree.nodes[std::size_t(outcome.move->node)].metrics.pos = outcome.move->target;
            benchmark::DoNotOptimize(outcome);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["moved"] = benchmark::Counter(moves / double(state.iterations()));
}
BENCHMARK(BM_RouteWheelEvents)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
