// The removal's rules of path text alone: which paths may be tried at all, and which entries of the system log
// folder are the machine's audit trail.
#include "mavrel/platform/FileRemoval.h"

#include <QRegularExpression>
#include <QStringList>

namespace mavrel::platform {

// Returns the reason for refusing, or nullopt when the text passes. Only the text is judged, so
// symbolic links are not resolved here.
std::optional<QString> refusalForPath(const QString& path)
{
    if (path.isEmpty() || path.size() > 4000)
        return QStringLiteral("not a usable path");
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("not an absolute path");
    if (path.contains(QChar(0)))
        return QStringLiteral("not a usable path");
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return QStringLiteral("not a normalised path");
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return QStringLiteral("not a normalised path");
    }
    // "/" splits into one empty part and is refused above; "/home" gives one part and is refused
    // here, while "/home/x" gives two and passes.
    if (parts.size() < 2)
        return QStringLiteral("the root and the top-level folders are never removed");
    return std::nullopt;
}

// Takes a path relative to the log folder. Empty and "." parts are dropped first, so
// "./journal//x" is still recognised as journal.
std::optional<QString> protectedLogRefusal(const QString& relative)
{
    QStringList parts;
    for (const QString& p : relative.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            return QStringLiteral("not a normalised path");
        if (!p.isEmpty() && p != QLatin1String("."))
            parts << p;
    }
    if (parts.isEmpty())
        return QStringLiteral("the system log folder is never removed");
    if (parts.front() == QLatin1String("journal"))
        return QStringLiteral("the system journal is never removed");
    // Matches rotated names too: "wtmp.1" and "btmp-old" are refused, "wtmpx" is not. Every part
    // is tested, so a record in a subfolder counts as well.
    static const QRegularExpression loginRecords(QStringLiteral(R"(^(wtmp|btmp|lastlog|faillog)([.-].*)?$)"));
    for (const QString& p : parts) {
        if (loginRecords.match(p).hasMatch())
            return QStringLiteral("login records are never removed");
    }
    return std::nullopt;
}

std::optional<QString> protectedLogRefusal(const QString& path, const QString& logFolder)
{
    if (logFolder.isEmpty())
        return std::nullopt;
    // The closing slash makes the prefix test stop at whole names: "/var/" is a prefix of
    // "/var/log", but "/var/lo/" is not.
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    if (path == logFolder || logFolder.startsWith(folder))
        return QStringLiteral("the system log folder is never removed, nor a folder that holds it");
    if (path.startsWith(logFolder + QLatin1Char('/')))
        return protectedLogRefusal(path.mid(logFolder.size() + 1));
    return std::nullopt;
}

} // namespace mavrel::platform
