// Outside bytes that reach the platform layer: registry snapshots, the NVRAM store file and sysfs value texts.
// Every input must give a value or the layer's own refusal, never a crash, a hang or a runaway allocation; a
// store that cannot be read must never be rewritten.
#include "mavrel/platform/NvramStore.h"
#include "mavrel/platform/Registry.h"
#include "mavrel/platform/SysFs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace mavrel::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const auto j = tolvane::Json::parse(rest.begin(), rest.end(), nullptr, false);
        if (j.is_discarded())
            break;
        try {
            auto r = Registry::makeFromSnapshot(j);
            (void)r->servicesMatching(QStringLiteral("IOPlatformExpertDevice"));
            (void)r->dump();
        } catch (const tolvane::CodingError&) {
        }
        break;
    }
    case 1: {
        static QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/var/lib/mavrel/nvram.json");
        QDir().mkpath(dir.path() + QStringLiteral("/var/lib/mavrel"));
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                std::abort();
            f.write(rest);
        }
        FileNvramStore store{SystemRoot(dir.path())};
        (void)store.get(QStringLiteral("EnableTRIM"));
        (void)store.all();
        const bool written = store.set(QStringLiteral("EnableTRIM"), tolvane::Json(true));
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        // A refused write leaves the file exactly as it was.
        if (!written && f.readAll() != rest)
            std::abort();
        break;
    }
    case 2: {
        const QString text = QString::fromUtf8(rest);
        (void)sysfs::parseCpuList(text);
        (void)sysfs::parseSize(text);
        (void)sysfs::parseInt(text);
        (void)sysfs::unescapeMountField(text);
        break;
    }
    }
    return 0;
}
