#pragma once
// Applications as desktop entry files: their icons, and launching them without a shell.
#include "mavrel/support/DesktopEntry.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace mavrel {

// The icon of an application URL: its entry's icon from the theme or a file, else a generic application icon.
QIcon applicationIcon(const QUrl& url);
// The file name a tooltip shows ("org.gnome.Terminal.desktop").
QString applicationFileName(const QUrl& url);
// Starts the application detached: an entry's command, or an executable file itself. Returns whether it started.
bool openApplication(const QUrl& url);

} // namespace mavrel
