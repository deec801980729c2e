#pragma once
// Applications as desktop entry files: the name, icon and command of an entry, and launching it without a shell.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace mavrel {

struct DesktopEntry {
    QString name;
    QString icon;
    QString exec;

    // The "[Desktop Entry]" group of an entry's text; none when it has no such group.
    static std::optional<DesktopEntry> parse(const QString& text);
    static std::optional<DesktopEntry> read(const QString& path);
};

// Splits an Exec value into program and arguments: double-quoted arguments with their escapes, field codes
// dropped ("%%" keeps one "%"). Empty when the value is malformed (an unclosed quote).
QStringList splitDesktopExec(const QString& exec);

// The icon of an application URL: its entry's icon from the theme or a file, else a generic application icon.
QIcon applicationIcon(const QUrl& url);
// The file name a tooltip shows ("org.gnome.Terminal.desktop").
QString applicationFileName(const QUrl& url);
// Starts the application detached: an entry's command, or an executable file itself. Returns whether it started.
bool openApplication(const QUrl& url);

} // namespace mavrel
