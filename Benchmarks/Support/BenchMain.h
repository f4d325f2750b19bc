#pragma once

// The main functions of the benchmark programs: a Qt application of the kind the program
// needs, then the benchmarks with their command line.

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#ifdef VETRA_MODULE_DIR
#include "VetraNative/Support/OnUseModule.h"
#endif

namespace vetra::bench {

inline int runBenchmarks(int argc, char** argv) {
#ifdef VETRA_MODULE_DIR
    // The app's modules of this build, which the program's own folder does not hold.
    ::vetra::OnUseModule::addFolder(QStringLiteral(VETRA_MODULE_DIR));
#endif
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

} // namespace vetra::bench

// A program without widgets: a core application, then the benchmarks.
#define VETRA_CORE_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char** argv) {                                                                              \
        QCoreApplication app(argc, argv);                                                                          \
        return ::vetra::bench::runBenchmarks(argc, argv);                                                          \
    }
