#pragma once
// The desktop picture for the editor's status strip, read only through the desktop portal's read-only settings:
// the portal names the picture the user chose, and only that local image file is opened, for its top rows.
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace mavrel {

// One string setting of the portal (namespace, key); none without a portal or without that setting.
using PortalStringReader = std::function<std::optional<QString>(const QString& ns, const QString& key)>;
std::optional<QString> portalStringSetting(const QString& ns, const QString& key);

// A local file path from a picture setting: a file URL or an absolute path, quoted or not; empty for anything
// else (remote URLs, relative paths, paths with ".." components).
QString wallpaperPathFromSetting(const QString& value);
// The picture's path for the desktop's scheme (the dark picture first when the desktop prefers dark); empty when
// the portal states none.
QString desktopWallpaperPath(const PortalStringReader& read, bool preferDark);
// The top rows of a picture (at most `rows`, across its full width), read without decoding the rest; null for
// anything but a readable regular image file of reasonable size.
QImage wallpaperTopStrip(const QString& path, int rows = 26);

} // namespace mavrel
