// Runs the application's disk benchmark engine in a folder and ends on SIGTERM as the application does (the
// engine destroyed while it runs); quit_during_write.py times that end.
//   mavrel-diskbench-quit --folder DIR [--size BYTES] [--chunk BYTES] [--duration SECONDS] [--no-direct]
// Prints "write-pass" when the first write pass begins, "wrote" when it is done, "finished" at the run's end.
#include "DiskBenchArguments.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so that only the signalfd takes it.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    const int signals = signalfd(-1, &term, SFD_CLOEXEC);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder;
    mavrel::DiskBenchmarkConfig config;
    if (!readDiskBenchArguments(args, folder, config))
        return 2;
    if (folder.isEmpty() || signals < 0) {
        std::fprintf(stderr, "usage: mavrel-diskbench-quit --folder DIR [--size B] [--chunk B] [--duration S] [--no-direct]\n");
        return 2;
    }
    auto say = [](const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    auto engine = std::make_unique<mavrel::DiskBenchmark>(config);
    bool wrote = false;
    QObject::connect(engine.get(), &mavrel::DiskBenchmark::benchmarkDidChooseMode, [&] { say("write-pass"); });
    QObject::connect(engine.get(), &mavrel::DiskBenchmark::benchmarkDidWrite, [&] {
        if (!wrote)
            say("wrote");
        wrote = true;
    });
    QObject::connect(engine.get(), &mavrel::DiskBenchmark::benchmarkDidFinish, [&] {
        say("finished");
        app.quit();
    });
    QObject::connect(engine.get(), &mavrel::DiskBenchmark::benchmarkAborted, [&](const QString& message) {
        std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(message));
        app.exit(1);
    });
    QSocketNotifier onSignal(signals, QSocketNotifier::Read);
    QObject::connect(&onSignal, &QSocketNotifier::activated, [&] { app.quit(); });
    if (!engine->run(nullptr, folder))
        return 1;
    const int status = app.exec();
    engine.reset(); // what the application's quit does: the engine goes while its run may still be under way
    return status;
}
