// The clipboard history's costs:
//   BM_CopyRecorded        a clipboard change turned into a history entry (full history)
//   BM_XclipCopyRecorded   on a real X server (QT_QPA_PLATFORM=xcb): from starting xclip
//                          to the entry being in the history, xclip's own start included
//   BM_PickerOpens         the picker opened and drawn once over a full history
//   BM_StoredIcon          a pinned site's stored icon found (no request)
#include "Support/OffscreenMain.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/Clipboard.h"
#include "VetraNative/Platform/PasteKeys.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Shelf/ShelfHub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace vetra;

namespace {

class NoHTTP : public HTTPClient {
public:
    QCoro::Task<HTTPResponse> send(HTTPRequest) override { co_return HTTPResponse{}; }
};

struct BenchHub {
    QTemporaryDir dir;
    VetraStore store{dir.path()};
    LocalShelfFiles files;
    NoHTTP http;
    FakeClipboard board;
    FakePasteKeys keys;
    std::unique_ptr<ShelfHub> hub;
    explicit BenchHub(Clipboard* clipboard = nullptr) {
        ShelfHub::Deps d;
        d.store = &store;
        d.files = &files;
        d.http = &http;
        d.iconDir = dir.filePath(QStringLiteral("Favicons"));
        d.clipboard = clipboard ? clipboard : &board;
        d.keys = &keys;
        d.now = [] { return 1.0; };
        d.screensOn = [] { return true; };
        hub = std::make_unique<ShelfHub>(std::move(d));
        hub->clipboard().start();
    }
    void fill() {
        for (int i = 0; i < ClipHistory::max; ++i) {
            ClipboardContent c;
            c.types = {QStringLiteral("text/plain")};
            c.text = QStringLiteral("copied text number %1 with a few more words in it").arg(i);
            board.copy(c);
        }
    }
};

void BM_CopyRecorded(benchmark::State& state) {
    BenchHub rig;
    rig.fill();
    int i = 0;
    for (auto _ : state) {
        ClipboardContent c;
        c.types = {QStringLiteral("text/plain")};
        c.text = QStringLiteral("a fresh copy %1").arg(i++);
        rig.board.copy(c);
        benchmark::DoNotOptimize(rig.hub->clips().entries().first());
    }
}
BENCHMARK(BM_CopyRecorded)->Unit(benchmark::kMicrosecond);

void BM_XclipCopyRecorded(benchmark::State& state) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        state.SkipWithError("needs QT_QPA_PLATFORM=xcb and an X server");
        return;
    }
    QtClipboard board;
    BenchHub rig(&board);
    int i = 0;
    for (auto _ : state) {
        QProcess xclip;
        const qsizetype before = rig.hub->clips().entries().size();
        const QString text = QStringLiteral("xclip copy %1").arg(i++);
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
        xclip.waitForStarted();
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while ((rig.hub->clips().entries().isEmpty() || rig.hub->clips().entries().first().text != text) &&
               waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        benchmark::DoNotOptimize(before);
        xclip.kill();
        xclip.waitForFinished();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_XclipCopyRecorded)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_PickerOpens(benchmark::State& state) {
    BenchHub rig;
    rig.fill();
    ClipPicker picker(*rig.hub, true);
    for (auto _ : state) {
        picker.open();
        benchmark::DoNotOptimize(picker.grab());
        state.PauseTiming();
        picker.close(false);
        while (picker.isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PickerOpens)->Unit(benchmark::kMillisecond);

void BM_StoredIcon(benchmark::State& state) {
    BenchHub rig;
    QDir().mkpath(rig.dir.filePath(QStringLiteral("Favicons")));
    QFile f(rig.dir.filePath(QStringLiteral("Favicons/github.com.icon")));
    f.open(QIODevice::WriteOnly);
    f.write("\x89PNG....");
    f.close();
    for (auto _ : state) benchmark::DoNotOptimize(rig.hub->icons().file(QStringLiteral("github.com")));
}
BENCHMARK(BM_StoredIcon)->Unit(benchmark::kMicrosecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN();
