// Listing a notes vault of 3,000 Markdown notes (in 60 folders, with .obsidian and .git folders
// beside them) and choosing the notes worth reading for checkboxes. Target: under 150 ms.
#include "VetraCore/Day/VaultBoxes.h"
#include "VetraCore/Support/Clock.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vetra;

namespace {

void BM_ListVault(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Vault");
    for (int f = 0; f < 60; ++f) {
        const QString folder = root + QStringLiteral("/Area %1/Notes").arg(f);
        QDir().mkpath(folder);
        for (int n = 0; n < 50; ++n) {
            QFile note(folder + QStringLiteral("/Note %1.md").arg(n));
            note.open(QIODevice::WriteOnly);
            note.write("# A note\n- [ ] Something to do\n- [x] Something done\n");
        }
    }
    for (const char* skipped : {"/.obsidian", "/.git/objects"}) {
        QDir().mkpath(root + QLatin1String(skipped));
        for (int n = 0; n < 200; ++n) {
            QFile f(root + QLatin1String(skipped) + QStringLiteral("/f%1.md").arg(n));
            f.open(QIODevice::WriteOnly);
        }
    }
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const double now = Clock::now();
    qsizetype listed = 0, chosen = 0;
    for (auto _ : state) {
        const auto listing = VaultBoxes::listMarkdown(root);
        const auto worth = VaultBoxes::filesWorthReading(listing.files, now, 3, cal);
        listed = listing.files.size();
        chosen = worth.size();
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["notes_listed"] = double(listed);
    state.counters["notes_to_read"] = double(chosen);
}
BENCHMARK(BM_ListVault)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
