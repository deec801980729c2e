/*
 * Works out which desktop application a process belongs to and where its .desktop file lies. The
 * id comes from the systemd unit name in the cgroup text or from the launch variable in the
 * environment. desktopEntryPath() then looks for that id in folders such as those from
 * applicationDirs().
 */
#include "mavrel/support/DesktopApplications.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace mavrel::desktopapp {

// Decodes \xNN escapes, so "my\x2dapp" becomes "my-app" (2 * 16 + 13 = 45, the hyphen). It works
// on bytes because a non-ASCII character is escaped as several bytes, which only together form
// valid UTF-8. A malformed escape is kept as it stands.
QString unescapeUnitName(const QString& escaped)
{
    const QByteArray in = escaped.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            const int hi = hexValue(in[i + 2]);
            const int lo = hexValue(in[i + 3]);
            if (hi >= 0 && lo >= 0) {
                bytes += char(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        bytes += in[i];
    }
    return QString::fromUtf8(bytes);
}

std::optional<QString> applicationIdFromCgroup(const QString& cgroupText)
{
    // The patterns run from narrow to wide. For "/app-flatpak-org.example.App-1234.scope" this one
    // captures "org.example.App", while the general scope pattern would give
    // "flatpak-org.example.App".
    static const QRegularExpression flatpak(QStringLiteral("/app-flatpak-([A-Za-z0-9_.\\\\\\-]+?)-\\d+\\.scope$"));
    static const QRegularExpression launcher(QStringLiteral("/app-(?:gnome|kde|dbus|systemd)-([A-Za-z0-9_.\\\\\\-]+?)-\\d+\\.scope$"));
    static const QRegularExpression scope(QStringLiteral("/app-([A-Za-z0-9_.\\\\\\-]+?)(?:@[A-Za-z0-9]+)?-[0-9a-f]+\\.scope$"));
    static const QRegularExpression service(QStringLiteral("/app\\.slice/(?:app-)?([A-Za-z0-9_.\\\\\\-]+?)(?:@[^/]*)?\\.service$"));
    for (const QString& line : cgroupText.split(u'\n', Qt::SkipEmptyParts)) {
        // A v1 line names a controller; only the unified hierarchy's line ("0::") or a bare path counts.
        if (!line.startsWith(QLatin1String("0::")) && !line.startsWith(u'/'))
            continue;
        const QString path = line.trimmed();
        for (const auto* re : {&flatpak, &launcher, &scope, &service}) {
            const auto m = re->match(path);
            if (!m.hasMatch())
                continue;
            const QString id = unescapeUnitName(m.captured(1));
            if (!id.isEmpty())
                return id;
        }
    }
    return std::nullopt;
}

std::optional<QString> applicationIdFromEnvironment(const QByteArray& environ)
{
    for (const QByteArray& entry : environ.split('\0')) {
        if (!entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
            continue;
        // 26 is the length of the variable's name with its equals sign.
        // "/usr/share/applications/org.example.Editor.desktop" gives "org.example.Editor"; a file
        // called just ".desktop" is refused, as its id would be empty.
        const QString name = QFileInfo(QString::fromUtf8(entry.mid(26))).fileName();
        if (name.endsWith(QLatin1String(".desktop")) && name.size() > 8)
            return name.chopped(8);
    }
    return std::nullopt;
}

// Searches the whole text, so lines that applicationIdFromCgroup() skips count here too.
bool isSessionCgroup(const QString& cgroupText)
{
    return cgroupText.contains(QLatin1String("/session-"));
}

QStringList applicationDirs(const platform::SystemRoot& root)
{
    // For any other root, two fixed folders are mapped into it, so the running user's own folders
    // do not leak in.
    if (!root.isRealMachine())
        return {root.path(QStringLiteral("/usr/share/applications")), root.path(QStringLiteral("/usr/local/share/applications"))};
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The Flatpak export folders are added only if missing, and at the end, so the standard
    // locations take precedence.
    for (const QString& extra : {QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
                                 QStringLiteral("/var/lib/flatpak/exports/share/applications")})
        if (!dirs.contains(extra))
            dirs << extra;
    return dirs;
}

std::optional<QString> desktopEntryPath(const QStringList& dirs, const QString& id)
{
    // A slash would let the id reach outside the given folders.
    if (id.isEmpty() || id.contains(u'/'))
        return std::nullopt;
    // The first folder with the file wins, so the order of dirs decides which of several entries
    // is used.
    for (const QString& d : dirs) {
        const QString p = d + u'/' + id + QStringLiteral(".desktop");
        if (QFileInfo::exists(p))
            return p;
    }
    return std::nullopt;
}

} // namespace mavrel::desktopapp
