#pragma once
// Applications as desktop entry files: their icons, and launching them without a shell.
#include "mavrel/support/DesktopEntry.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace mavrel {

// Where an application's icon comes from.
struct ApplicationIconChoice {
    enum class Kind { file, theme, drawn };
    Kind kind = Kind::drawn;
    QString value; // the file's path, the theme's icon name, or the letter drawn
    bool operator==(const ApplicationIconChoice&) const = default;
};
// The data folders an icon is looked up in: $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or
// /usr/local/share:/usr/share).
QStringList xdgDataDirs();
// The order: the entry's Icon= as an existing absolute file; the icon theme (`themeHas`); the hicolor theme's
// apps folders and the pixmaps folder of each data folder; else a drawn icon of the first letter of the
// entry's name (of the file's name without an entry).
ApplicationIconChoice chooseApplicationIcon(const QUrl& url, const QStringList& dataDirs, const std::function<bool(const QString&)>& themeHas);
// The drawn icon: the letter on a rounded square of a colour taken from the letter.
QIcon drawnApplicationIcon(const QString& letter);
// The icon of an application URL, as chooseApplicationIcon finds it on this system.
QIcon applicationIcon(const QUrl& url);
// The file name a tooltip shows ("org.gnome.Terminal.desktop").
QString applicationFileName(const QUrl& url);
// Starts the application detached: an entry's command, or an executable file itself. Returns whether it started.
bool openApplication(const QUrl& url);

} // namespace mavrel
