#include "mavrel/support/DesktopEntry.h"

#include <QFile>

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
            inGroup = line == QStringLiteral("[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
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
    }
    if (!found)
        return std::nullopt;
    return e;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20))
        return std::nullopt;
    return parse(QString::fromUtf8(f.readAll()));
}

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
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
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

} // namespace mavrel
