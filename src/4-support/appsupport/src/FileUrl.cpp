/*
 * Answers questions about file system paths: whether a path lives on a mounted disk image, what
 * kind of entry it is and what name to show for it. The disk image test has two stages.
 * isOnDiskImage turns the path's parent folder into a device number, finds that device in
 * mountinfo and hands the mount's source and type to isDiskImageMount, which judges them by loop
 * backing file, file system type or drive model. The root argument is put before the /proc and
 * /sys paths, but not before the path being asked about.
 */
#include "mavrel/support/FileUrl.h"

#include "mavrel/platform/SysFs.h"
#include "tolvane/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace mavrel::fileurl {

namespace {
// An unreadable file and a blank one both give an empty string, so callers need only test
// isEmpty().
QString readTrimmed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

} // namespace

bool isDiskImageMount(const QString& source, const QString& fsType, const QString& root)
{
    std::optional<QString> mediaType;
    if (source.startsWith("/dev/loop")) {
        // Dropping the five characters of "/dev/" turns "/dev/loop0" into "loop0", the name sysfs
        // uses. A loop device is judged here by its backing file alone; the file system type is
        // not consulted for it.
        const QString name = source.mid(5);
        if (!readTrimmed(root + "/sys/block/" + name + "/loop/backing_file").isEmpty())
            mediaType = QStringLiteral("Disk Image");
    } else if (fsType == "squashfs" || fsType == "iso9660" || fsType.startsWith("fuse.squashfuse") || fsType.startsWith("fuse.fuseiso")
               || fsType.startsWith("fuse.archivemount") || source.endsWith(".AppImage") || source.endsWith(".iso")
               || source.endsWith(".img")) {
        mediaType = QStringLiteral("Disk Image");
    }
    logInfo("isOnDiskImage media type: " + (mediaType ? "Optional(\"" + *mediaType + "\")" : QStringLiteral("nil")));
    if (mediaType && mediaType->toLower().contains("disk image"))
        return true;

    QString model;
    if (source.startsWith("/dev/")) {
        QString name = QFileInfo(source).fileName();
        model = readTrimmed(root + "/sys/class/block/" + name + "/device/model");
        // The entry under /sys/class/block is a link, and the kernel follows it before applying
        // "..", so for sda1 this reads the model of sda.
        if (model.isEmpty()) // a partition: the model sits on its parent disk
            model = readTrimmed(root + "/sys/class/block/" + name + "/../device/model");
    }
    if (model.isEmpty()) {
        logWarn("isOnDiskImage: Failed to get DADisk model.");
        return false;
    }
    logInfo("isOnDiskImage model: " + model);
    return model == "Disk Image";
}

bool isOnDiskImage(const QString& path, const QString& root)
{
    // The parent folder is examined, so the path itself need not exist. A mount point is thus
    // judged by the file system that holds it, not by the one mounted on it.
    const QString parent = QFileInfo(path).absolutePath();
    const QByteArray native = QFile::encodeName(parent);
    if (native.isEmpty()) {
        logWarn("isOnDiskImage: Failed to get containing path.");
        return false;
    }
    struct stat st {};
    if (stat(native.constData(), &st) != 0) {
        logWarn("isOnDiskImage: Failed to get file system stats: " + QString::number(errno));
        return false;
    }
    QFile mountinfo(root + "/proc/self/mountinfo");
    if (!mountinfo.open(QIODevice::ReadOnly)) {
        logWarn("isOnDiskImage: Failed to create Disk Arbitration session.");
        return false;
    }
    // mountinfo gives the device as "major:minor" in its third field, for example "8:1".
    const QString wanted = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    // The last matching line is the mount on top.
    QString source, fsType;
    bool found = false;
    for (const QByteArray& raw : mountinfo.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(raw).split(' ');
        const int dash = f.indexOf("-");
        // The number of optional fields before the "-" varies, so type and source are found
        // relative to it. The empty piece after the final newline fails the size test.
        if (f.size() < 6 || dash < 0 || dash + 2 >= f.size() || f[2] != wanted)
            continue;
        fsType = f[dash + 1];
        source = platform::sysfs::unescapeMountField(f[dash + 2]);
        found = true;
    }
    if (!found) {
        logWarn("isOnDiskImage: Failed to create DADisk for device: " + wanted);
        return false;
    }
    return isDiskImageMount(source, fsType, root);
}

FileType fileType(const QString& path)
{
    struct stat st {};
    // lstat does not follow a final link, which is what lets symbolicLink be reported at all.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return FileType::unknown;
    switch (st.st_mode & S_IFMT) {
    case S_IFBLK: return FileType::blockSpecial;
    case S_IFCHR: return FileType::charSpecial;
    case S_IFDIR: return FileType::directory;
    case S_IFIFO: return FileType::fifo;
    case S_IFREG: return FileType::file;
    case S_IFLNK: return FileType::symbolicLink;
    case S_IFSOCK: return FileType::socket;
    default: return FileType::unknown;
    }
}

QString appName(const QString& path)
{
    QString last = path;
    // "/Applications/Foo.app/" must lose its trailing slash first, or the last component would be
    // empty; the result is "Foo".
    while (last.endsWith('/') && last.size() > 1)
        last.chop(1);
    last = last.mid(last.lastIndexOf('/') + 1);
    return last.replace(".app", "", Qt::CaseSensitive);
}

std::optional<QString> localizedName(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // The root has no last component, so fileName() would be empty for it.
    if (info.isRoot())
        return QStringLiteral("/");
    return info.fileName();
}

bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

QString systemSettings()
{
    return QStringLiteral("/System/Applications/System Settings.app");
}

QString savePanelPath(const QString& fileName)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to the home folder when no desktop location is known or when it is not an
    // existing directory.
    const QString folder = !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    return QDir(folder).filePath(fileName);
}

} // namespace mavrel::fileurl
