/*
 * Reads dpkg's per-package file lists into an index that tells which package owns a path and which
 * paths a package lists. Paths lie end to end in one text, and an entry's position in paths_
 * serves as its number everywhere else. byPath_ holds those numbers sorted by path; the lookups by
 * path search it in halves, so it must be sorted before the first of them.
 */
#include "mavrel/uninstall/PackageOwners.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace mavrel::uninstall {

PackageOwners PackageOwners::readDpkg(const QString& infoFolder, const QString& systemRoot)
{
    // Without a stop function the other overload has no way to return nullopt, so there is a value
    // to take.
    return *readDpkg(infoFolder, systemRoot, {});
}

std::optional<PackageOwners> PackageOwners::readDpkg(const QString& infoFolder, const QString& systemRoot, const std::function<bool()>& stop)
{
    PackageOwners out;
    // Name order decides ownership: of two packages listing one folder, the one whose list sorts
    // first is its owner.
    const QStringList lists = QDir(infoFolder).entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
    for (const QString& name : lists) {
        if (stop && stop())
            return std::nullopt;
        QFile f(QDir(infoFolder).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Cuts off ".list": "bash.list" gives "bash".
        const QString package = name.chopped(5);
        while (!f.atEnd()) {
            QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('/')))
                out.append(package, line == QLatin1String("/.") ? systemRoot + QLatin1Char('/') : systemRoot + line);
        }
    }
    // append leaves byPath_ alone, so it is filled here and sorted once for the whole load.
    out.byPath_.resize(out.paths_.size());
    for (size_t i = 0; i < out.byPath_.size(); ++i)
        out.byPath_[i] = qsizetype(i);
    std::stable_sort(out.byPath_.begin(), out.byPath_.end(), [&out](qsizetype a, qsizetype b) { return out.pathOf(a) < out.pathOf(b); });
    return out;
}

qsizetype PackageOwners::append(const QString& package, const QString& path)
{
    QString p = QDir::cleanPath(path);
    if (p == QLatin1String("/."))
        p = QStringLiteral("/");
    auto known = packageIndex_.constFind(package);
    if (known == packageIndex_.constEnd()) {
        known = packageIndex_.insert(package, packages_.size());
        packages_ << package;
        filesByPackage_.emplace_back();
    }
    const qsizetype listed = qsizetype(paths_.size());
    // The start is taken before the text grows: with "/usr" stored at 0, "/usr/bin" gets start 4
    // and length 8.
    paths_.push_back({text_.size(), p.size(), *known});
    text_ += p;
    filesByPackage_[size_t(*known)].push_back(listed);
    return listed;
}

void PackageOwners::add(const QString& package, const QString& path)
{
    const qsizetype listed = append(package, path);
    // After the others of its path: the first listed stays the owner.
    const auto at = std::upper_bound(byPath_.begin(), byPath_.end(), listed,
                                     [this](qsizetype a, qsizetype b) { return pathOf(a) < pathOf(b); });
    byPath_.insert(at, listed);
}

std::vector<qsizetype>::const_iterator PackageOwners::firstFrom(QStringView path) const
{
    return std::lower_bound(byPath_.begin(), byPath_.end(), path, [this](qsizetype listed, QStringView p) { return pathOf(listed) < p; });
}

// Paths come in the order they were listed, cleaned and with the system root in front; an unknown
// package gives an empty list.
QStringList PackageOwners::filesOf(const QString& package) const
{
    const auto it = packageIndex_.constFind(package);
    if (it == packageIndex_.constEnd())
        return {};
    QStringList out;
    for (const qsizetype listed : filesByPackage_[size_t(*it)])
        out << pathOf(listed).toString();
    return out;
}

std::optional<QString> PackageOwners::owner(const QString& path) const
{
    const QString p = QDir::cleanPath(path);
    const auto it = firstFrom(p);
    // firstFrom gives the first entry not below the path, which may be a different path, so
    // equality is checked too.
    if (it == byPath_.end() || pathOf(*it) != p)
        return std::nullopt;
    return packages_[paths_[size_t(*it)].package];
}

bool PackageOwners::ownsAnythingWithin(const QString& path) const
{
    const QString p = QDir::cleanPath(path);
    // "/" already ends in the slash; a second one would match no cleaned path.
    const QString prefix = p == QLatin1String("/") ? p : p + QLatin1Char('/');
    if (const auto it = firstFrom(p); it != byPath_.end() && pathOf(*it) == p)
        return true;
    // A second search is needed because "/opt/app-data" sorts between "/opt/app" and "/opt/app/x"
    // ('-' comes before '/').
    const auto it = firstFrom(prefix);
    return it != byPath_.end() && pathOf(*it).startsWith(prefix);
}

} // namespace mavrel::uninstall
