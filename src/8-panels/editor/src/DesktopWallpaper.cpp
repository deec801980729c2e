/*
 * Finds the desktop picture through the settings portal and decodes only its top rows. A setting
 * string passes from the given reader through wallpaperPathFromSetting, which yields an absolute
 * local path or an empty string, and wallpaperTopStrip turns that path into an image. Failure
 * travels as an empty result, so the calls can be chained without checks between them.
 */
#include "mavrel/monitor/editor/DesktopWallpaper.h"

#include "mavrel/support/DesktopPortal.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace mavrel {

std::optional<QString> portalStringSetting(const QString& ns, const QString& key)
{
    const auto v = desktopportal::readSetting(ns, key);
    if (v && v->typeId() == QMetaType::QString)
        return v->toString();
    return std::nullopt;
}

QString wallpaperPathFromSetting(const QString& value)
{
    QString v = value.trimmed();
    // Drops one matching pair of quotes; a lone quote fails the size test and stays.
    if (v.size() >= 2 && (v.startsWith(QLatin1Char('\'')) || v.startsWith(QLatin1Char('"'))) && v.endsWith(v.front()))
        v = v.mid(1, v.size() - 2);
    QString path;
    if (v.startsWith(QLatin1Char('/')))
        path = v;
    else if (const QUrl url(v, QUrl::StrictMode); url.isValid() && url.isLocalFile() && url.host().isEmpty())
        path = url.toLocalFile();
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    // Tested before cleanPath, which would fold /a/../b into /b and hide the dots.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    return QDir::cleanPath(path);
}

QString desktopWallpaperPath(const PortalStringReader& read, bool preferDark)
{
    if (!read)
        return {};
    const QString ns = QStringLiteral("org.gnome.desktop.background");
    QStringList keys{QStringLiteral("picture-uri")};
    // The dark key goes first; the plain one is still tried when it gives no usable path.
    if (preferDark)
        keys.prepend(QStringLiteral("picture-uri-dark"));
    for (const QString& key : keys)
        if (const auto value = read(ns, key)) {
            const QString path = wallpaperPathFromSetting(*value);
            if (!path.isEmpty())
                return path;
        }
    return {};
}

QImage wallpaperTopStrip(const QString& path, int rows)
{
    const QFileInfo info(path);
    // A picture, not a device, pipe or a file too large to be one.
    if (path.isEmpty() || rows < 1 || !info.isFile() || info.size() > (qint64(256) << 20))
        return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // Capped at the picture's height: 50 rows asked of a 30-row picture give 30.
    reader.setClipRect(QRect(0, 0, size.width(), std::min(rows, size.height())));
    return reader.read();
}

} // namespace mavrel
