// The main of every benchmark that draws: one QApplication made here and destroyed before the exit handlers
// run (a function-static one outlives main and crashes at exit).
#include <QApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char name[] = "bench";
    char* appArgv[] = {name, nullptr};
    QApplication application(appArgc, appArgv);
    // One core: the raster engine's helper threads would only hand work back and forth.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
