#include "mavrel/uninstall/PackageOwners.h"

#include <QDir>
#include <QFile>

namespace mavrel::uninstall {

PackageOwners PackageOwners::readDpkg(const QString& infoFolder, const QString& systemRoot)
{
    return *readDpkg(infoFolder, systemRoot, {});
}

std::optional<PackageOwners> PackageOwners::readDpkg(const QString& infoFolder, const QString& systemRoot, const std::function<bool()>& stop)
{
    PackageOwners out;
    const QStringList lists = QDir(infoFolder).entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
    for (const QString& name : lists) {
        if (stop && stop())
            return std::nullopt;
        QFile f(QDir(infoFolder).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString package = name.chopped(5);
        while (!f.atEnd()) {
            QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('/')))
                out.add(package, line == QLatin1String("/.") ? systemRoot + QLatin1Char('/') : systemRoot + line);
        }
    }
    return out;
}

void PackageOwners::add(const QString& package, const QString& path)
{
    QString p = QDir::cleanPath(path);
    if (p == QLatin1String("/."))
        p = QStringLiteral("/");
    owners_.emplace(p, package);
    files_[package] << p;
}

QStringList PackageOwners::filesOf(const QString& package) const
{
    const auto it = files_.find(package);
    return it == files_.end() ? QStringList() : it->second;
}

std::optional<QString> PackageOwners::owner(const QString& path) const
{
    const auto it = owners_.find(QDir::cleanPath(path));
    if (it == owners_.end())
        return std::nullopt;
    return it->second;
}

bool PackageOwners::ownsAnythingWithin(const QString& path) const
{
    const QString p = QDir::cleanPath(path);
    if (owners_.count(p))
        return true;
    const QString prefix = p == QLatin1String("/") ? p : p + QLatin1Char('/');
    const auto it = owners_.lower_bound(prefix);
    return it != owners_.end() && it->first.startsWith(prefix);
}

} // namespace mavrel::uninstall
