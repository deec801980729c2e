#include "mavrel/uninstall/UserServices.h"

#include <mavrel/clean/CleanPaths.h>

#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

namespace mavrel::uninstall {

namespace {

// A path of the user's unit folder and what it is to its unit.
struct ServicePath {
    enum class Kind { unitFile, dropIn, link } kind;
    QString unit; // the unit's name as the path names it ("tool@x.service" for an instance's link)
};

std::optional<ServicePath> servicePath(const QString& path, const UninstallPaths& rules, const PackageOwners& owners,
                                       const clean::SourceFolders& outside)
{
    // What the rule refuses is left to the removal, which says why (a mask among them).
    if (uninstallPathRefusal(path, rules, owners, &outside))
        return std::nullopt;
    const QString parent = path.section(QLatin1Char('/'), 0, -2);
    const QString name = path.section(QLatin1Char('/'), -1);
    for (const auto& root : rules.leftoverRoots) {
        if (!root.entriesAreUnits)
            continue;
        if (parent == root.path) {
            if (name.endsWith(QLatin1String(".d")) && isSystemdUnitName(name.chopped(2)))
                return ServicePath{ServicePath::Kind::dropIn, name.chopped(2)};
            if (isSystemdUnitName(name))
                return ServicePath{ServicePath::Kind::unitFile, name};
        } else if (parent.section(QLatin1Char('/'), 0, -2) == root.path && isSystemdUnitName(name)
                   && uninstallIsUnitLinkFolder(parent.section(QLatin1Char('/'), -1))) {
            return ServicePath{ServicePath::Kind::link, name};
        }
    }
    return std::nullopt;
}

// The unit file an instance comes from: "tool@x.service" → "tool@.service"; any other name is its own.
QString unitFileOf(const QString& unit)
{
    const qsizetype at = unit.indexOf(QLatin1Char('@'));
    return at < 0 ? unit : unit.left(at + 1) + unit.mid(unit.lastIndexOf(QLatin1Char('.')));
}

bool isTemplate(const QString& unit) { return unit.contains(QStringLiteral("@.")); }

bool stillThere(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

} // namespace

ServicesStopped stopRemovedServices(const QStringList& paths, const UninstallPaths& rules, const PackageOwners& owners,
                                    SystemdUnitBackend* services, const std::atomic<bool>& stop)
{
    // Each unit file among the paths, with every path of it (its drop-ins, the links naming it or its instances).
    QStringList going;
    QHash<QString, QStringList> pathsOf;
    QHash<QString, QStringList> instancesOf;
    // The user's folders are decided once for all the paths.
    const clean::SourceFolders outside(uninstallUserFolders(rules), rules.home);
    for (const QString& p : paths) {
        if (const auto s = servicePath(p, rules, owners, outside)) {
            const QString file = unitFileOf(s->unit);
            pathsOf[file] << p;
            if (s->kind == ServicePath::Kind::unitFile && !going.contains(file))
                going << file;
            if (!isTemplate(s->unit) && !instancesOf[file].contains(s->unit))
                instancesOf[file] << s->unit;
        }
    }
    ServicesStopped out;
    QSet<QString> settled; // failed, or gone with the disabling
    using Bus = SystemdUnitBackend::Bus;
    for (const QString& unit : going) {
        if (stop.load())
            break;
        const QStringList& ofUnit = pathsOf[unit];
        QString why;
        if (!services)
            why = QStringLiteral("not removed: the service manager is not reachable to stop %1").arg(unit);
        for (const QString& instance : instancesOf[unit]) {
            if (!why.isEmpty())
                break;
            if (const auto r = services->stopUnit(Bus::session, instance); !r.ok)
                why = QStringLiteral("not removed: %1 could not be stopped (%2)").arg(instance, r.message);
        }
        if (why.isEmpty())
            if (const auto r = services->setUnitFilesEnabled(Bus::session, {unit}, false); !r.ok)
                why = QStringLiteral("not removed: %1 could not be disabled (%2)").arg(unit, r.message);
        for (const QString& p : ofUnit) {
            if (!why.isEmpty())
                out.failed.emplace_back(p, why);
            else if (!stillThere(p))
                out.gone << p;
            else
                continue;
            settled.insert(p);
        }
    }
    for (const QString& p : paths)
        if (!settled.contains(p))
            out.remaining << p;
    return out;
}

} // namespace mavrel::uninstall
