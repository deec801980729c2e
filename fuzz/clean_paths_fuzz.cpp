// Feeds arbitrary text to the cleaner's path rule and to the mail store's identifier rule: whatever the input,
// a path the rule offers lies strictly below an allowed root, has no "." or ".." component and is never the
// journal or a login record; a store folder is exactly one level below the store.
#include "mavrel/clean/CleanPaths.h"
#include "mavrel/clean/MailAttachments.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace mavrel::clean;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CleanPaths paths;
    paths.home = QStringLiteral("/home/u");
    paths.cache = QStringLiteral("/home/u/.cache");
    paths.state = QStringLiteral("/home/u/.local/state");
    paths.downloads = QStringLiteral("/home/u/Downloads");
    paths.desktop = QStringLiteral("/home/u/Desktop");
    paths.systemLogs = QStringLiteral("/var/log");
    for (const QString& candidate : {text, paths.home + QLatin1Char('/') + text, paths.systemLogs + QLatin1Char('/') + text}) {
        if (cleanPathRefusal(candidate, paths))
            continue;
        const bool below = candidate.startsWith(paths.home + QLatin1Char('/')) || candidate.startsWith(paths.systemLogs + QLatin1Char('/'));
        const QStringList parts = candidate.split(QLatin1Char('/'));
        if (!below || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
            std::abort();
        if (candidate.startsWith(paths.systemLogs + QLatin1Char('/'))) {
            const QString relative = candidate.mid(paths.systemLogs.size() + 1);
            const QString leaf = parts.last();
            if (relative == QLatin1String("journal") || relative.startsWith(QLatin1String("journal/")))
                std::abort();
            for (const char* record : {"wtmp", "btmp", "lastlog", "faillog"}) {
                if (leaf == QLatin1String(record) || leaf.startsWith(QLatin1String(record) + QLatin1Char('.')))
                    std::abort();
            }
        }
    }
    if (const auto folder = mailStoreFolder(paths.home, text)) {
        const QString root = mailStoreRoot(paths.home) + QLatin1Char('/');
        if (!folder->startsWith(root) || folder->mid(root.size()).contains(QLatin1Char('/')) || folder->mid(root.size()).isEmpty())
            std::abort();
    }
    return 0;
}
