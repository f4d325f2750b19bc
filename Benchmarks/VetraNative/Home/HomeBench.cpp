// Cost of the home: the hub's state list of 5,000 entities from the socket's message to a ready
// cache; one state_changed event from the socket to the Home card's cells (200 devices); and one
// frame of the Home tile at 2x with 200 devices.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Home/HomeAssistantAdapter.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Home/Views/HomeTile.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vetra;

namespace {

// A hub socket the benchmark speaks for: what the adapter sends is kept, what the hub says is
// handed over by deliver().
class BenchSocket : public HASocket {
public:
    bool isOpen() const override { return open; }
    void send(const QString& text) override { sent.append(text); }
    void close() override { open = false; }
    void deliver(const QString& text) {
        open = true;
        if (onMessage) onMessage(text);
    }
    // The id of the last command the adapter sent of this type.
    qint64 lastId(const QString& type) const {
        for (qsizetype i = sent.size() - 1; i >= 0; --i) {
            const auto m = JSONValue::parse(sent[i]);
            if (m && m->member(QStringLiteral("type")) == JSONValue(type))
                return qint64(m->member(QStringLiteral("id")).value_or(JSONValue(0)).number().value_or(0));
        }
        return 0;
    }
    bool open = false;
    QStringList sent;
};

QString result(qint64 id, const JSONValue& value) {
    return QString::fromUtf8(
        *JSONValue::object({{"type", "result"}, {"id", id}, {"success", true}, {"result", value}}).write());
}

// n entities of the usual domains, with friendly names and a few attributes each.
JSONValue states(int n) {
    static const char* domains[] = {"light", "switch", "sensor", "climate", "fan", "cover", "media_player", "automation"};
    JSONArray out;
    for (int i = 0; i < n; ++i) {
        const QString domain = QString::fromLatin1(domains[i % 8]);
        out.append(JSONValue::object(
            {{"entity_id", domain + QStringLiteral(".room_%1_thing_%2").arg(i % 40).arg(i)},
             {"state", i % 3 ? "on" : "off"},
             {"attributes", JSONValue::object({{"friendly_name", QStringLiteral("Room %1 Thing %2").arg(i % 40).arg(i)},
                                               {"brightness", i % 255},
                                               {"unit_of_measurement", "°C"}})},
             {"last_changed", "2026-01-01T10:00:00+00:00"},
             {"context", JSONValue::object({{"id", "01HX"}, {"user_id", nullptr}})}}));
    }
    return out;
}

// Signs an adapter in over the bench socket, up to its state list.
std::pair<std::shared_ptr<HomeAssistantAdapter>, BenchSocket*> signedIn(NetworkHTTP& http) {
    auto socket = std::make_shared<BenchSocket>();
    BenchSocket* raw = socket.get();
    HomeAssistantOptions options;
    options.resolveAreas = false;
    auto adapter = std::make_shared<HomeAssistantAdapter>("https://hub.example", "tok", http,
                                                          [socket](const QUrl&) { return socket; }, options);
    HomeSubscription sub = adapter->subscribe([](const DeviceEvent&) {});
    raw->deliver(QStringLiteral("{\"type\":\"auth_required\"}"));
    raw->deliver(QStringLiteral("{\"type\":\"auth_ok\"}"));
    QCoreApplication::processEvents();
    return {adapter, raw};
}

void BM_StateListToReadyCache(benchmark::State& state) {
    NetworkHTTP http;
    const JSONValue list = states(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto [adapter, socket] = signedIn(http);
        const QString answer = result(socket->lastId(QStringLiteral("get_states")), list);
        state.ResumeTiming();
        socket->deliver(answer);
        while (!adapter->cacheReady())
            QCoreApplication::processEvents();
        state.PauseTiming();
        adapter->close();
        adapter.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["entities"] = double(state.range(0));
}
BENCHMARK(BM_StateListToReadyCache)->Arg(5000)->Unit(benchmark::kMillisecond);

// The home service over the bench socket with a home of n devices, signed in and listed, and
// the Home card over it.
struct BenchHome {
    QTemporaryDir dir;
    VetraStore store{dir.path()};
    NetworkHTTP http;
    std::shared_ptr<BenchSocket> socket = std::make_shared<BenchSocket>();
    std::unique_ptr<HomeService> service;
    std::unique_ptr<HomeCardModel> card;

    explicit BenchHome(int n) {
        HomeService::Deps d;
        d.credential = [](const QString& key) -> std::optional<QString> {
            if (key == HomeService::urlKey) return QStringLiteral("https://hub.example");
            if (key == HomeService::tokenKey) return QStringLiteral("tok");
            return std::nullopt;
        };
        d.store = &store;
        d.http = &http;
        std::shared_ptr<BenchSocket> s = socket;
        d.socket = [s](const QUrl&) { return s; };
        d.options.resolveAreas = false;
        service = std::make_unique<HomeService>(std::move(d));
        service->smartHome();
        socket->deliver(QStringLiteral("{\"type\":\"auth_required\"}"));
        socket->deliver(QStringLiteral("{\"type\":\"auth_ok\"}"));
        QCoreApplication::processEvents();
        socket->deliver(result(socket->lastId(QStringLiteral("get_states")), states(n)));
        QCoreApplication::processEvents();
        socket->deliver(result(socket->lastId(QStringLiteral("subscribe_events")), JSONValue()));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        auto refreshed = std::make_shared<bool>(false);
        [](HomeService* home, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await home->refresh();
            *done = true;
        }(service.get(), refreshed);
        while (!*refreshed) {
            // The Alexa view reads the registries and the service names: the hub has none.
            for (const QString& text : QStringList(socket->sent)) {
                const auto m = JSONValue::parse(text);
                const auto id = m ? m->member(QStringLiteral("id")) : std::nullopt;
                if (!id || answered.contains(qint64(*id->number()))) continue;
                answered.insert(qint64(*id->number()));
                const bool services = m->member(QStringLiteral("type")) == JSONValue("get_services");
                socket->deliver(result(qint64(*id->number()), services ? JSONValue(JSONObject{}) : JSONValue(JSONArray{})));
            }
            QCoreApplication::processEvents();
        }
        card = std::make_unique<HomeCardModel>(*service, store, HomeCardModel::View::devices);
    }
    QSet<qint64> answered;
};

void BM_StateChangedToCardCells(benchmark::State& state) {
    BenchHome home(int(state.range(0)) * 8 / 7 + 1); // 1 in 8 entities is no device
    const QString id = home.service->devices()[0].id;
    const auto event = [&](bool on) {
        return QString::fromUtf8(*JSONValue::object(
            {{"type", "event"},
             {"event", JSONValue::object({{"event_type", "state_changed"},
                                          {"data", JSONValue::object({{"entity_id", id},
                                                                      {"new_state", JSONValue::object({{"entity_id", id},
                                                                                                       {"state", on ? "on" : "off"},
                                                                                                       {"attributes", JSONObject{}}})}})}})}})
                                         .write());
    };
    const QString on = event(true), off = event(false);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        home.socket->deliver(flip ? on : off);
        const QList<Device> cells = home.card->cells();
        benchmark::DoNotOptimize(cells.constData());
    }
    state.counters["devices"] = double(home.service->devices().size());
}
BENCHMARK(BM_StateChangedToCardCells)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_PaintHomeTile2x(benchmark::State& state) {
    Theme::registerFonts();
    BenchHome home(int(state.range(0)) * 8 / 7 + 1);
    TileContext ctx;
    HomeTile tile(*home.card, ctx);
    TileFrame frame(tile, ctx, 560, nullptr);
    frame.resize(392, 560);
    frame.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    bench::WidgetFrame paint(frame);
    for (auto _ : state)
        paint.paint();
    state.counters["cells"] = double(home.card->cells().size());
}
BENCHMARK(BM_PaintHomeTile2x)->Arg(6)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN();
