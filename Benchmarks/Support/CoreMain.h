#pragma once

// The main function of a benchmark program that needs Qt's event loop but draws nothing.

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#define VETRA_CORE_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char** argv) {                                                                              \
        QCoreApplication app(argc, argv);                                                                          \
        ::benchmark::Initialize(&argc, argv);                                                                      \
        ::benchmark::RunSpecifiedBenchmarks();                                                                     \
        ::benchmark::Shutdown();                                                                                   \
        return 0;                                                                                                  \
    }
