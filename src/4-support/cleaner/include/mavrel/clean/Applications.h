#pragma once
// The installed applications as the cleaner knows them, from desktop entries: identifier (the entry's id, such as
// "org.gnome.Nautilus"), name, icon and program, used to name the cache and log folders they keep.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace mavrel::clean {

struct ApplicationBundle {
    QString identifier;
    QString name;
    QString iconName;
    // The file name of the entry's program ("firefox"), only when the program is the application's own: empty
    // when the entry runs a shell, an interpreter, a launcher or a version-control tool ("git gui", "bash -c").
    QString program;
    // The program as the entry's Exec= names it ("/home/u/.local/bin/tool", "vim"); empty when `program` is.
    QString command;
};

// True for a program that many applications' entries run (shells, interpreters, launchers, sandboxes, terminals'
// launch helpers, version-control tools): its name never stands for one application.
bool isSharedProgram(const QString& fileName);

// The application of one entry file (its id is the file's name without ".desktop"); none for a hidden, unnamed or
// unreadable entry, or one whose Type= is not "Application" (a link, a menu folder).
std::optional<ApplicationBundle> readApplicationEntry(const QString& path);
// The same of an entry's text read already (from a file its reader has judged): `path` only names its id.
std::optional<ApplicationBundle> applicationOfEntry(const QString& path, const QByteArray& text);
// The largest entry read; a larger one is none.
inline constexpr qint64 maxEntryBytes = 1 << 20;
// Entries of the folders (first folder wins for an id); hidden and unreadable entries are left out. `stop` is looked
// at before each entry: once it answers true the list ends there.
std::vector<ApplicationBundle> installedApplications(const QStringList& folders, const std::function<bool()>& stop = {});

// The first application whose identifier, then name, then program names the folder entry: the identifier as a
// whole dot-separated token run ("org.gnome.Nautilus" in "org.gnome.Nautilus.savedState", never "a" in "cache"),
// the name as an exact substring, the program as the whole entry name. Case matters.
std::optional<ApplicationBundle> applicationForEntry(const QString& entryName, const std::vector<ApplicationBundle>& applications);

} // namespace mavrel::clean
