// Runs the disk benchmark once in a folder and prints its figures as one JSON line:
//   mavrel-diskbench --folder DIR [--size BYTES] [--chunk BYTES] [--duration SECONDS] [--no-direct]
// Without the optional arguments it runs exactly as the application does.
#include "DiskBenchArguments.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder;
    mavrel::DiskBenchmarkConfig config;
    if (!readDiskBenchArguments(args, folder, config))
        return 2;
    if (folder.isEmpty() || config.chunkSize == 0) {
        std::fprintf(stderr, "usage: mavrel-diskbench --folder DIR [--size B] [--chunk B] [--duration S] [--no-direct]\n");
        return 2;
    }
    const mavrel::DiskBenchmarkRunner runner(config);
    std::atomic<bool> abort{false};
    const mavrel::DiskBenchmarkOutcome out = runner.run(folder, {}, abort);
    if (!out.ok()) {
        std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(out.message));
        return 1;
    }
    auto list = [](const std::vector<uint64_t>& v) {
        QStringList parts;
        for (uint64_t x : v)
            parts << QString::number(x);
        return parts.join(QStringLiteral(", "));
    };
    std::printf("{\"write\": %llu, \"read\": %llu, \"writes\": [%s], \"reads\": [%s], \"directIO\": %s, "
                "\"chunk\": %llu, \"bytesPerPass\": %llu}\n",
                static_cast<unsigned long long>(out.result.writeBytesPerSecond),
                static_cast<unsigned long long>(out.result.readBytesPerSecond), qPrintable(list(out.writeResults)),
                qPrintable(list(out.readResults)), out.directIO ? "true" : "false",
                static_cast<unsigned long long>(out.chunkSize), static_cast<unsigned long long>(out.bytesPerPass));
    return out.cleanUpError.isEmpty() ? 0 : 1;
}
