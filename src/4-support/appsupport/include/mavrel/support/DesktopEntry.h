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

    // The "[Desktop Entry]" group of an entry's text; none when it has no such group.
    static std::optional<DesktopEntry> parse(const QString& text);
    static std::optional<DesktopEntry> read(const QString& path);
};

// Splits an Exec value into program and arguments: double-quoted arguments with their escapes, field codes
// dropped ("%%" keeps one "%"). Empty when the value is malformed (an unclosed quote).
QStringList splitDesktopExec(const QString& exec);

} // namespace mavrel
