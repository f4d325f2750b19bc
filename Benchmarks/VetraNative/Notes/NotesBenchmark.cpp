// Cost of the notes: listing the newest 60 of a vault of 5,000 notes with a fresh vault object
// (the file system's own cache warm), searching the same vault again and again, opening a
// 1 MB note in the Markdown view (parse, build, first frame in view), and one frame of the
// Notes tile's list at 2x.
#include "VetraCore/Notes/Markdown.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Notes/Views/MarkdownView.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vetra;

namespace {

// A vault of `count` notes of about 1.5 KB each, two thirds at the top, a third in the notes
// folder, with distinct times.
struct BenchVault {
    QTemporaryDir dir;
    QString vault = dir.filePath(QStringLiteral("Vault"));

    explicit BenchVault(int count) {
        QDir().mkpath(vault + QStringLiteral("/Vetra/Notes"));
        for (int i = 0; i < count; ++i) {
            const QString path = i % 3 == 0 ? vault + QStringLiteral("/Vetra/Notes/note-%1.md").arg(i)
                                             : vault + QStringLiteral("/note-%1.md").arg(i);
            QByteArray text = QStringLiteral("---\ntags: [bench]\n---\n# Note %1\n\n").arg(i).toUtf8();
            for (int line = 0; line < 12; ++line)
                text += QStringLiteral("- [ ] item %1 of note %2 with **some** words and a [[link %3]]\n")
                            .arg(line)
                            .arg(i)
                            .arg(i % 97)
                            .toUtf8();
            if (i % 500 == 7) text += "needle haystack\n";
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write(text);
            f.close();
            struct timespec t[2] = {{1'700'000'000 + i, 0}, {1'700'000'000 + i, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0);
        }
    }
    std::unique_ptr<NotesVault> open() const {
        return std::make_unique<NotesVault>([v = vault] { return v; }, [] { return false; },
                                            [](const QString&) { return true; });
    }
};

BenchVault& vaultOf5000() {
    static BenchVault* v = new BenchVault(5000);
    return *v;
}

void BM_List60Of5000Cold(benchmark::State& state) {
    auto& bench = vaultOf5000();
    for (auto _ : state) {
        auto vault = bench.open();
        const auto result = vault->list(60);
        if (result.notes.size() != 60) state.SkipWithError("short listing");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_List60Of5000Cold)->Unit(benchmark::kMillisecond);

void searchWarm(benchmark::State& state, const QString& query) {
    auto& bench = vaultOf5000();
    auto vault = bench.open();
    vault->search(query, 30); // fills the cache
    for (auto _ : state) {
        const auto result = vault->search(query, 30);
        benchmark::DoNotOptimize(result);
    }
    state.counters["cached"] = vault->cache().size();
    state.counters["cacheMiB"] = double(vault->cache().textBytes()) / (1024 * 1024);
}
void BM_Search5000Warm(benchmark::State& state) { searchWarm(state, QStringLiteral("needle hay")); }
BENCHMARK(BM_Search5000Warm)->Unit(benchmark::kMillisecond);
void BM_Search5000WarmCommonWord(benchmark::State& state) { searchWarm(state, QStringLiteral("words")); }
BENCHMARK(BM_Search5000WarmCommonWord)->Unit(benchmark::kMillisecond);

// About 1 MB of the Markdown notes hold: headings, paragraphs with runs, task lists, quotes
// and code.
QString megabyteNote() {
    QString text;
    int i = 0;
    while (text.size() < 1'000'000) {
        text += QStringLiteral("## Section %1\n\n").arg(i);
        text += QStringLiteral("A paragraph with **bold**, *emphasis*, `code`, a [link](https://example.org/%1) and "
                               "[[Page %1|a wiki link]] #tag%1, long enough to wrap over a few lines of the tile.\n\n")
                    .arg(i);
        text += QStringLiteral("- [ ] first task %1\n- [x] second task\n  - nested point\n\n> A quoted line %1.\n\n").arg(i);
        if (i % 10 == 0) text += QStringLiteral("```\nlet x = %1;\nconsole.log(x);\n```\n\n").arg(i);
        ++i;
    }
    return text;
}

void BM_ParseMegabyteNote(benchmark::State& state) {
    const QString text = megabyteNote();
    for (auto _ : state) {
        auto blocks = Markdown::parse(text);
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_ParseMegabyteNote)->Unit(benchmark::kMillisecond);

void BM_OutlineMegabyteNote(benchmark::State& state) {
    const QString text = megabyteNote();
    for (auto _ : state) {
        auto blocks = Markdown::outline(text);
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_OutlineMegabyteNote)->Unit(benchmark::kMillisecond);

// What the note view does to open a note: the outline of its text (each block's runs are
// parsed when it first shows), the view, and its first frame.
void BM_OpenMegabyteNoteInView2x(benchmark::State& state) {
    Theme::registerFonts();
    const QString text = megabyteNote();
    for (auto _ : state) {
        MarkdownView view(Markdown::outline(text), 0, {}, {});
        view.resize(272, view.heightForWidth(272));
        // The reader shows 300 points of it, at 2x.
        QImage image(QSize(272, 300) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        view.render(&image, {}, QRegion(0, 0, 272, 300), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        state.counters["laidOut"] = view.laidOut();
        state.counters["pieces"] = view.pieceCount();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMegabyteNoteInView2x)->Unit(benchmark::kMillisecond);

void BM_TileListFrame2x(benchmark::State& state) {
    Theme::registerFonts();
    BenchVault bench(12);
    QTemporaryDir data;
    VetraStore store(data.path());
    auto vault = std::shared_ptr<NotesVault>(bench.open());
    NoteDrafts drafts(store, vault);
    TileContext ctx(false);
    NotesController::Deps deps;
    deps.vault = vault;
    deps.drafts = &drafts;
    deps.store = &store;
    deps.context = &ctx;
    NotesController notes(std::move(deps));
    notes.start();
    while (notes.busy() > 0) {
        notes.drainQueue();
        QCoreApplication::processEvents();
    }
    NotesBody body(notes, ctx);
    TileEnvironment::setInk(&body, TokenStyle{QStringLiteral("ink-amber")});
    body.resize(272, 420);
    body.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    bench::WidgetFrame frame(body);
    for (auto _ : state)
        frame.paint();
    state.counters["rows"] = double(body.rows().size());
}
BENCHMARK(BM_TileListFrame2x)->Unit(benchmark::kMillisecond);

void BM_NoteFrame2x(benchmark::State& state) {
    Theme::registerFonts();
    const QString text = megabyteNote().left(6000);
    MarkdownView view(Markdown::parse(text), 0, {}, {});
    view.resize(272, view.heightForWidth(272));
    QImage image(QSize(272, 300) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    view.render(&image, {}, QRegion(0, 0, 272, 300));
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view.render(&image, {}, QRegion(0, 0, 272, 300), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_NoteFrame2x)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN();
