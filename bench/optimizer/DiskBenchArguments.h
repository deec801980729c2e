#pragma once
// The arguments both disk benchmark programs take: --folder DIR [--size BYTES] [--chunk BYTES] [--duration SECONDS]
// [--no-direct].
#include "mavrel/optimizer/DiskBenchmark.h"

#include <QStringList>

#include <cstdio>

// False, with the argument named, when one is not known.
inline bool readDiskBenchArguments(const QStringList& args, QString& folder, mavrel::DiskBenchmarkConfig& config)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--folder")) { folder = next; ++i; }
        else if (a == QLatin1String("--size")) { config.dataSize = next.toULongLong(); ++i; }
        else if (a == QLatin1String("--chunk")) { config.chunkSize = next.toULongLong(); ++i; }
        else if (a == QLatin1String("--duration")) { config.testDuration = next.toDouble(); ++i; }
        else if (a == QLatin1String("--no-direct")) { config.allowDirectIO = false; }
        else { std::fprintf(stderr, "unknown argument %s\n", qPrintable(a)); return false; }
    }
    return true;
}
