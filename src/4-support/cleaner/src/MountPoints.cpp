#include "mavrel/clean/MountPoints.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/Resolve.h>
#include <mavrel/platform/UniqueFd.h>
#include <mavrel/strings/Localized.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace mavrel::clean {

FolderMount::FolderMount(int folder) : folder_(folder), facts_(folder >= 0 ? paths::mountFactsOf(folder) : std::nullopt) {}

bool FolderMount::holdsMountAt(const QByteArray& name) const
{
    struct statx sx {};
    // As the walk looks at an entry: the mount on it, if any, is what the name reaches.
    return facts_
        && ::statx(folder_, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) == 0
        && paths::entersAnotherMount(*facts_, paths::mountFactsOf(sx));
}

QStringList mountPointsIn(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const platform::UniqueFd fd(paths::resolveOpen(AT_FDCWD, QFile::encodeName(folder).toStdString(), O_RDONLY | O_DIRECTORY, paths::usersOwnLinks, ::geteuid()));
    if (fd.get() < 0)
        return {};
    const FolderMount mount(fd.get());
    qint64 undecodable = 0;
    QStringList out;
    for (const QString& name : filescan::folderEntryNames(fd.get(), undecodable))
        if (mount.holdsMountAt(QFile::encodeName(name)))
            out << folder + QLatin1Char('/') + name;
    return out;
}

QString mountPointNotice(const QString& path)
{
    return Localized::cleanMountPointLeftOut(path);
}

QString mountPointInsideNotice(const QString& item, const QString& mountPoint)
{
    return Localized::cleanMountPointInside(item, mountPoint);
}

filescan::ScanGaps mountPointsInsideGaps(const QString& item, const QStringList& mountPoints)
{
    filescan::ScanGaps gaps;
    for (const QString& m : mountPoints)
        gaps.otherMounts << mountPointInsideNotice(item, m);
    return gaps;
}

} // namespace mavrel::clean
