/*
 * Turns desktop entry files into application records and finds which record the name of a folder
 * entry belongs to. The folder listing hands each file to a reader that checks its size, and the
 * parser then decides from the bytes whether it counts as an application. The matcher works only
 * on the finished list, whose order settles ties.
 */
#include "mavrel/clean/Applications.h"

#include <mavrel/support/DesktopEntry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace mavrel::clean {

namespace {

// The leading line break ties each key to the start of a line, so "#NoDisplay=true" does not hide
// an entry.
bool cleanEntryHidden(const QString& text)
{
    return text.contains(QLatin1String("\nHidden=true")) || text.contains(QLatin1String("\nNoDisplay=true"));
}

bool cleanTokenRunIn(const QString& haystack, const QString& token)
{
    // An empty token is found at every position and would match a name such as ".cache".
    if (token.isEmpty())
        return false;
    for (qsizetype at = haystack.indexOf(token); at >= 0; at = haystack.indexOf(token, at + 1)) {
        const qsizetype end = at + token.size();
        const bool startOk = at == 0 || !haystack.at(at - 1).isLetterOrNumber();
        const bool endOk = end == haystack.size() || !haystack.at(end).isLetterOrNumber();
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace

// The pattern is anchored at both ends and case-sensitive: "python3.12" is shared,
// "python3-config" is not.
bool isSharedProgram(const QString& fileName)
{
    // Versioned forms count too ("python3.12", "node18", "lua5.4").
    static const QRegularExpression shared(QStringLiteral(
        R"(^(sh|bash|dash|zsh|ksh|mksh|csh|tcsh|fish|busybox|env|exec|nohup|setsid|nice|ionice|taskset|timeout|stdbuf|chrt|)"
        R"(sudo|pkexec|doas|su|gksu|gksudo|kdesu|kdesudo|runuser|xdg-open|xdg-terminal-exec|gio|gtk-launch|gtk4-launch|)"
        R"(kioclient\d*|kde-open\d*|exo-open|dbus-launch|dbus-run-session|dbus-send|gdbus|systemd-run|systemd-cat|)"
        R"(flatpak|flatpak-spawn|snap|firejail|bwrap|distrobox|distrobox-enter|toolbox|podman|docker|wine|wine64|proton|)"
        R"(x-terminal-emulator|x-www-browser|sensible-browser|sensible-editor|sensible-terminal|run-parts|)"
        R"(python[\d.]*|pypy[\d.]*|perl[\d.]*|ruby[\d.]*|node(js)?[\d.]*|deno|bun|java|javaw|php[\d.]*|lua[\d.]*|luajit|)"
        R"(tclsh[\d.]*|wish[\d.]*|gjs|cjs|mono|dotnet|electron\d*|appimage-run|steam-run|osascript|)"
        R"(git|hg|svn|bzr|brz|cvs|fossil|darcs)$)"));
    return shared.match(fileName).hasMatch();
}

std::vector<ApplicationBundle> installedApplications(const QStringList& folders, const std::function<bool()>& stop)
{
    std::vector<ApplicationBundle> out;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& info : files) {
            if (stop && stop())
                return out;
            const QString id = info.completeBaseName();
            if (seen.contains(id))
                continue;
            // Marked before reading, so a hidden or unreadable entry in an earlier folder also
            // suppresses the same identifier in later folders.
            seen.insert(id);
            if (auto app = readApplicationEntry(info.filePath()))
                out.push_back(std::move(*app));
        }
    }
    return out;
}

std::optional<ApplicationBundle> readApplicationEntry(const QString& path)
{
    QFile f(path);
    // The size is checked before reading, so an oversized file is never loaded.
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxEntryBytes)
        return std::nullopt;
    return applicationOfEntry(path, f.readAll());
}

std::optional<ApplicationBundle> applicationOfEntry(const QString& path, const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (bytes.size() > maxEntryBytes || cleanEntryHidden(text))
        return std::nullopt;
    const auto entry = DesktopEntry::parse(text);
    // A link or a menu folder is no application; an entry that names no type is taken for one.
    if (!entry || entry->name.isEmpty() || (!entry->type.isEmpty() && entry->type != QLatin1String("Application")))
        return std::nullopt;
    const QStringList argv = splitDesktopExec(entry->exec);
    QString command = argv.isEmpty() ? QString() : argv.first();
    QString program = QFileInfo(command).fileName();
    // The application stays in the list, but without a program the last pass of
    // applicationForEntry cannot give it a folder named "python3", which many applications may
    // share.
    if (isSharedProgram(program)) {
        program.clear();
        command.clear();
    }
    return ApplicationBundle{QFileInfo(path).completeBaseName(), entry->name, entry->icon, program, command};
}

// Each pass covers the whole list before a weaker one starts: identifier, then display name
// anywhere in the entry name, then exact program name. Within a pass the first application wins.
std::optional<ApplicationBundle> applicationForEntry(const QString& entryName, const std::vector<ApplicationBundle>& applications)
{
    for (const auto& a : applications) {
        // An identifier of one word ("firefox") would match too much as a token; it must then be the whole name.
        const bool dotted = a.identifier.count(QLatin1Char('.')) >= 1;
        if (dotted ? cleanTokenRunIn(entryName, a.identifier) : entryName == a.identifier)
            return a;
    }
    for (const auto& a : applications) {
        if (!a.name.isEmpty() && entryName.contains(a.name))
            return a;
    }
    for (const auto& a : applications) {
        if (!a.program.isEmpty() && entryName == a.program)
            return a;
    }
    return std::nullopt;
}

} // namespace mavrel::clean
