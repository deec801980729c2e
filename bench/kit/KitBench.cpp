// The easing curve runs once per animation frame per animated value: it must stay a handful of multiplications.
#include "mavrel/kit/Easing.h"
#include "mavrel/kit/Navigator.h"

#include <benchmark/benchmark.h>

namespace {

void CurveValue(benchmark::State& state)
{
    const auto& curve = mavrel::kit::CubicBezierCurve::easeInOut();
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.value(x));
        x += 0.001;
        if (x > 1)
            x = 0;
    }
}
BENCHMARK(CurveValue);

void SmoothGradient16(benchmark::State& state)
{
    const auto curve = mavrel::kit::curveOf(mavrel::kit::CubicBezierCurve::easeInOut());
    for (auto _ : state)
        benchmark::DoNotOptimize(mavrel::kit::smoothGradient(QColor(255, 0, 0), QColor(0, 0, 255), curve, 16));
}
BENCHMARK(SmoothGradient16);

void QueueEnqueueDequeue(benchmark::State& state)
{
    mavrel::kit::QueueNavigator queue;
    int i = 0;
    for (auto _ : state) {
        queue.enqueue(mavrel::kit::Route(i++));
        queue.dequeue();
    }
}
BENCHMARK(QueueEnqueueDequeue);

} // namespace

#include "mavrel/kit/SystemUtilities.h"

namespace {

// One scan of the application observer over this machine's /proc (it runs every half second while observing).
void ProcScan(benchmark::State& state)
{
    mavrel::kit::ProcApplicationSource source{mavrel::platform::SystemRoot()};
    size_t count = 0;
    for (auto _ : state)
        count = source.runningApplications().size();
    state.counters["processes"] = double(count);
}
BENCHMARK(ProcScan)->Unit(benchmark::kMillisecond);

} // namespace
