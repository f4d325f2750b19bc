// The local prefilter over a fixed synthetic corpus: how many protected mails it keeps on the
// machine and how many ordinary ones it claims by mistake (printed as a table before the
// timings), and what one classification costs.
#include "../../../Tests/VetraCore/Mail/PrefilterCorpus.h"
#include "VetraCore/Mail/Prefilter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QMap>

using namespace vetra;
using namespace vetra::test::prefiltercorpus;

namespace {

void printTable() {
    QMap<QString, int> protectedBy, ordinaryBy;
    int kept = 0, claimed = 0;
    for (const MailMessage& m : protectedMails()) {
        const auto c = Prefilter::classify(m);
        protectedBy[c ? Prefilter::rawValue(c->reason) : QStringLiteral("sent onward")] += 1;
        if (c) ++kept;
    }
    for (const MailMessage& m : ordinaryMails()) {
        const auto c = Prefilter::classify(m);
        ordinaryBy[c ? Prefilter::rawValue(c->reason) : QStringLiteral("sent onward")] += 1;
        if (c) ++claimed;
    }
    std::printf("| corpus | mails | kept on the machine | sent onward |\n|---|---|---|---|\n");
    std::printf("| code, bank, card and payment mail | 200 | %d | %d |\n", kept, 200 - kept);
    std::printf("| ordinary mail | 200 | %d (%.1f%%, wrongly) | %d |\n", claimed, claimed / 2.0,
                200 - claimed);
    std::printf("\nprotected by reason:");
    for (auto it = protectedBy.cbegin(); it != protectedBy.cend(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\nordinary by reason:");
    for (auto it = ordinaryBy.cbegin(); it != ordinaryBy.cend(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\n\n");
}

void BM_ClassifyProtected(benchmark::State& state) {
    const QList<MailMessage> mails = protectedMails();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Prefilter::classify(mails.at(i++ % mails.size())));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyProtected);

// Ordinary mail runs every test of the table before it is let through: the dearer case.
void BM_ClassifyOrdinary(benchmark::State& state) {
    const QList<MailMessage> mails = ordinaryMails();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Prefilter::classify(mails.at(i++ % mails.size())));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyOrdinary);

} // namespace

int main(int argc, char** argv) {
    printTable();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
