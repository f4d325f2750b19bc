#pragma once

// The main function of a benchmark program that draws widgets: an offscreen Qt application
// (unless the caller picked a platform), then the benchmarks.

#include "Support/BenchMain.h"

#include <cstdlib>
#include <QApplication>

#define VETRA_OFFSCREEN_BENCHMARK_MAIN()                                                                           \
    int main(int argc, char** argv) {                                                                              \
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);                                                               \
        QApplication app(argc, argv);                                                                              \
        return ::vetra::bench::runBenchmarks(argc, argv);                                                          \
    }
