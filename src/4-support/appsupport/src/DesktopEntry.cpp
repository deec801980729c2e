/*
 * Reads .desktop files and prepares their fields for use. DesktopEntry extracts the raw values,
 * splitDesktopExec() turns an Exec value into an argument list, and findDesktopIconFile() turns an
 * icon name into a file path. The helpers take plain strings and do not depend on the parser.
 */
#include "mavrel/support/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>

namespace mavrel {

std::optional<DesktopEntry> DesktopEntry::parse(const QString& text)
{
    DesktopEntry e;
    bool inGroup = false, found = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Each header switches the state, so a Name or Exec in an action's group does not
            // overwrite the main entry's.
            inGroup = line == QStringLiteral("[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // Split at the first equals sign only: "Exec=env A=1 app" keeps the value "env A=1 app".
        // Lines without one, or with nothing before it, are skipped.
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Only the untranslated keys: the entry is shown as the system names it.
        if (key == QStringLiteral("Name"))
            e.name = value;
        else if (key == QStringLiteral("Icon"))
            e.icon = value;
        else if (key == QStringLiteral("Exec"))
            e.exec = value;
        else if (key == QStringLiteral("Type"))
            e.type = value;
    }
    // A file with the group header but no known keys still yields an entry; only a missing header
    // fails.
    if (!found)
        return std::nullopt;
    return e;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    QFile f(path);
    // Files above 1 MiB (1,048,576 bytes) are refused before any content is read.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20))
        return std::nullopt;
    return parse(QString::fromUtf8(f.readAll()));
}

// Splits without a shell: app "My File" %U 100%% gives app, My File and 100%. An unclosed quote
// gives an empty list.
QStringList splitDesktopExec(const QString& exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false, hasArg = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                // Within quotes a backslash escapes only a quote, backtick, dollar sign or
                // backslash; before other characters it is kept. Percent codes are not expanded
                // there.
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            // Marks an argument even when nothing follows, so "" yields an empty argument while
            // repeated spaces yield none.
            hasArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArg)
                args << current;
            current.clear();
            hasArg = false;
        } else if (c == u'%' && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == u'%') {
                current += u'%';
                hasArg = true;
            }
            // Every other field code stands for files, URLs or the entry itself, none of which a shortcut passes.
        } else {
            current += c;
            hasArg = true;
        }
    }
    if (inQuotes)
        return {};
    if (hasArg)
        args << current;
    return args;
}

QString findDesktopIconFile(const QString& name, const QStringList& dataDirs, const QStringList& themes)
{
    // Only bare names are looked up. An absolute icon path returns empty here, so the caller has
    // to handle it.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    // Tried in this order: scalable first, then from the largest size down, with each extension in
    // turn. The first file found is returned, whatever size is needed.
    static const char* sizes[] = {"scalable", "512x512", "256x256", "128x128", "96x96", "64x64", "48x48", "32x32", "24x24", "22x22", "16x16"};
    static const char* extensions[] = {".svg", ".png", ".xpm"};
    auto inTheme = [&](const QString& dir, const QString& theme) -> QString {
        for (const char* size : sizes)
            for (const char* ext : extensions) {
                const QString path = dir + QStringLiteral("/icons/") + theme + u'/' + QLatin1String(size) + QStringLiteral("/apps/") + name + QLatin1String(ext);
                if (QFileInfo(path).isFile())
                    return path;
            }
        return {};
    };
    // The user's theme first; then, folder by folder, hicolor and the pixmaps.
    for (const QString& theme : themes) {
        // hicolor is skipped even when listed, so that it stays the fallback behind all the other
        // themes.
        if (theme.isEmpty() || theme.contains(u'/') || theme.startsWith(u'.') || theme == QStringLiteral("hicolor"))
            continue;
        for (const QString& dir : dataDirs)
            if (QString found = inTheme(dir, theme); !found.isEmpty())
                return found;
    }
    for (const QString& dir : dataDirs) {
        if (QString found = inTheme(dir, QStringLiteral("hicolor")); !found.isEmpty())
            return found;
        // Pixmaps are tried before the next folder, so a pixmap in an earlier folder beats a
        // hicolor icon in a later one.
        for (const char* ext : extensions) {
            const QString path = dir + QStringLiteral("/pixmaps/") + name + QLatin1String(ext);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

} // namespace mavrel
