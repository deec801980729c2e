#pragma once
// Applications as desktop entry files: the name, icon and command of an entry.
#include <QString>
#include <QStringList>

#include <optional>

namespace mavrel {

struct DesktopEntry {
    QString name;
    QString icon;
    QString exec;
    QString type; // "Application", "Link", "Directory"; empty when the entry names none

    // The "[Desktop Entry]" group of an entry's text; none when it has no such group.
    static std::optional<DesktopEntry> parse(const QString& text);
    static std::optional<DesktopEntry> read(const QString& path);
};

// Splits an Exec value into program and arguments: double-quoted arguments with their escapes, field codes
// dropped ("%%" keeps one "%"). Empty when the value is malformed (an unclosed quote).
QStringList splitDesktopExec(const QString& exec);

// The file of an entry's Icon= name: in the given icon themes (hicolor always last) under the data folders, the
// largest size first, then the data folders' pixmaps. A name is a file name, never a path: nothing outside the
// icon folders is read. Empty when none is found.
QString findDesktopIconFile(const QString& name, const QStringList& dataDirs, const QStringList& themes = {});

} // namespace mavrel
