/*
 * Creates serial queues from a spec and tests paths against a list of excluded folders under the
 * home directory.
 */
#include "mavrel/support/Statics.h"

#include <QDir>

namespace mavrel::statics {

std::unique_ptr<tolvane::SerialQueue> makeQueue(const QueueSpec& spec)
{
    return std::make_unique<tolvane::SerialQueue>(spec.label, spec.qos);
}

QStringList excludedPaths(const QString& home)
{
    return {home + "/OneDrive", home + "/Documents/OneDrive", home + "/Dropbox"};
}

QStringList excludedPaths()
{
    return excludedPaths(QDir::homePath());
}

bool isExcludedPath(const QString& path, const QStringList& excluded)
{
    // The comparison is case-sensitive, and an empty list excludes nothing.
    for (const auto& prefix : excluded)
        if (path.startsWith(prefix, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace mavrel::statics
