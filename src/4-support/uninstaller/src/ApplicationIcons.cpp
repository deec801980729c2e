/*
 * Turns desktop entries into icon images in two steps. The first walks the entry folders in order
 * and gathers the icon files of the entries meant to be shown, the user's folders before the
 * system's; the second decodes those files to images that fit a given side. Both look at the
 * optional stop callback between files and hand back what they have so far, so a stopped result is
 * simply shorter.
 */
#include "mavrel/uninstall/ApplicationIcons.h"

#include <mavrel/support/DesktopEntry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace mavrel::uninstall {

namespace {

// NoDisplay=true and Hidden=true entries are not shown as applications.
bool appIconEntryIsHidden(const QString& text)
{
    // Keys count only inside the main group: a NoDisplay=true under "[Desktop Action New]" does
    // not hide the application.
    bool inGroup = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (inGroup && (line == QStringLiteral("NoDisplay=true") || line == QStringLiteral("Hidden=true")))
            return true;
    }
    return false;
}

} // namespace

QStringList applicationIconFilesIn(const QStringList& dirs, const ApplicationIconSources& sources, const std::function<bool()>& stop,
                                   qsizetype limit)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& dir : dirs) {
        const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        // The limit counts icons found, not entries read, and a negative one sets no bound.
        for (const QFileInfo& info : entries) {
            // Each entry is read and its icon looked for in every theme's folders.
            if ((limit >= 0 && out.size() >= limit) || (stop && stop()))
                return out;
            if (seen.contains(info.fileName()))
                continue;
            // The name is recorded before the entry is read, so a hidden or unreadable entry in an
            // earlier folder still masks its namesake in a later one.
            seen.insert(info.fileName());
            QFile f(info.filePath());
            // An entry is a small text file; a huge one is not read.
            if (info.size() > 256 * 1024 || !f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            if (appIconEntryIsHidden(text))
                continue;
            const auto e = DesktopEntry::parse(text);
            if (!e || e->icon.isEmpty())
                continue;
            QString file;
            if (QFileInfo(e->icon).isAbsolute())
                file = QFileInfo(e->icon).isFile() ? e->icon : QString();
            else
                file = findDesktopIconFile(e->icon, sources.iconDataDirs, sources.themes);
            if (!file.isEmpty())
                out << file;
        }
    }
    return out;
}

QStringList ApplicationIconsScanProcedure::iconFiles(const std::function<bool()>& stop) const
{
    QStringList out = applicationIconFilesIn(sources_.userEntryDirs, sources_, stop);
    // The system's entries are read only as far as the list needs them.
    if (out.size() < applicationIconsTarget)
        out << applicationIconFilesIn(sources_.systemEntryDirs, sources_, stop, applicationIconsTarget - out.size());
    return out;
}

std::vector<QImage> loadApplicationIcons(const QStringList& files, int side, const std::function<bool()>& stop)
{
    // Files that fail to decode are left out, so an image's index need not match its file's.
    std::vector<QImage> out;
    for (const QString& path : files) {
        if (stop && stop())
            break;
        QImageReader reader(path);
        // The size comes from the header where the format allows, so a large picture is scaled
        // while it is read: 512x256 with side 128 gives 128x64. Smaller pictures keep their own
        // size.
        const QSize own = reader.size();
        if (own.isValid() && (own.width() > side || own.height() > side))
            reader.setScaledSize(own.scaled(side, side, Qt::KeepAspectRatio));
        else if (!own.isValid() && path.endsWith(QStringLiteral(".svg")))
            reader.setScaledSize(QSize(side, side));
        QImage image = reader.read();
        if (!image.isNull())
            out.push_back(std::move(image));
    }
    return out;
}

} // namespace mavrel::uninstall
