/*
 * Resolves an application URL to a file name, an icon or a running process, reading a desktop
 * entry when the path ends in ".desktop".
 */
#include "mavrel/monitor/widgets/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace mavrel {

QString applicationFileName(const QUrl& url) { return QFileInfo(url.toLocalFile()).fileName(); }

QIcon applicationIcon(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (path.endsWith(QStringLiteral(".desktop"))) {
        if (auto e = DesktopEntry::read(path); e && !e->icon.isEmpty()) {
            // An absolute path is used only if the file exists; otherwise the value is looked up
            // as a theme name, and failing that the generic icon is returned.
            if (QFileInfo(e->icon).isAbsolute() && QFileInfo::exists(e->icon))
                return QIcon(e->icon);
            const QIcon themed = QIcon::fromTheme(e->icon);
            if (!themed.isNull())
                return themed;
        }
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

bool openApplication(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // toLocalFile gives an empty path for a URL that is not a local file.
    if (path.isEmpty())
        return false;
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const auto e = DesktopEntry::read(path);
        if (!e)
            return false;
        QStringList args = splitDesktopExec(e->exec);
        if (args.isEmpty())
            return false;
        // The first word is the program and the rest are its arguments, passed on as separate
        // strings.
        const QString program = args.takeFirst();
        return QProcess::startDetached(program, args);
    }
    const QFileInfo info(path);
    // Directories usually carry the execute bit too, hence the test for a regular file.
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(path, {});
}

} // namespace mavrel
