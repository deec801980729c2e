#pragma once
// The main of every benchmark that does not draw: one QCoreApplication, the benchmark's flags, then `prepare`
// (what the benchmarks generate, made before any is timed), then the benchmarks.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>

namespace mavrelbench {

inline int coreBenchMain(int argc, char** argv, const std::function<void()>& prepare)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace mavrelbench
