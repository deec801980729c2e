#pragma once
// Which desktop application a process belongs to, and that application's entry: the application id named by
// the process's control-group unit ("app-<id>-….scope", "app-flatpak-<id>-….scope",
// "app-gnome-<id>-<pid>.scope", "<id>.service" under app.slice) or by the GIO_LAUNCHED_DESKTOP_FILE it was
// started with, and the .desktop entry of that id in the XDG data folders.
#include "mavrel/platform/SystemRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace mavrel::desktopapp {

// systemd's unit-name escapes undone: the \xNN bytes are collected and the result read as UTF-8, so a
// multi-byte character escaped byte by byte comes back whole.
QString unescapeUnitName(const QString& escaped);

// The application id named by a cgroup path or a whole /proc/<pid>/cgroup text, if any.
std::optional<QString> applicationIdFromCgroup(const QString& cgroupText);

// The id of the desktop entry a process was launched from, read from its environment block (NUL-separated).
std::optional<QString> applicationIdFromEnvironment(const QByteArray& environ);

// A process of a login session rather than of an application unit: its environment may name its entry.
bool isSessionCgroup(const QString& cgroupText);

// The folders holding desktop entries, searched in order: the XDG ones (with the flatpak exports) on the real
// machine, those of the tree under another root.
QStringList applicationDirs(const platform::SystemRoot& root);

// The first entry "<id>.desktop" found in `dirs`.
std::optional<QString> desktopEntryPath(const QStringList& dirs, const QString& id);

} // namespace mavrel::desktopapp
