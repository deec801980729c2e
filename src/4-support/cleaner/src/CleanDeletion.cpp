#include "mavrel/clean/CleanDeletion.h"

#include <exception>

#include <unistd.h>

namespace mavrel::clean {

namespace {

bool deletionIsBelow(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

} // namespace

DeletionReport deleteSelection(const QStringList& paths, const DeletionRoute& route, SystemFileRemover* system, const OwnFileRemover& removeOwn)
{
    DeletionReport report;
    QStringList viaSystem;
    for (const QString& path : paths) {
        if (auto refusal = route.refusal(path)) {
            report.failed.emplace_back(path, *refusal);
            continue;
        }
        if (route.viaSystem(path)) {
            viaSystem << path;
            continue;
        }
        platform::RemovalRules rules;
        rules.within = route.removedFrom(path);
        rules.followLinksOf = ::geteuid();
        const platform::RemovalResult r = removeOwn(path, rules);
        if (r.removed)
            report.deleted << path;
        else
            report.failed.emplace_back(path, r.failure.isEmpty() ? QStringLiteral("not deleted") : r.failure);
    }
    if (viaSystem.isEmpty())
        return report;
    if (!system) {
        for (const QString& p : viaSystem)
            report.failed.emplace_back(p, QStringLiteral("the helper that removes system files is not available"));
        return report;
    }
    std::vector<bool> answers;
    QString why = QStringLiteral("the helper could not delete it");
    try {
        answers = system->deleteFiles(viaSystem);
    } catch (const std::exception& e) {
        report.helperError = QString::fromUtf8(e.what());
        why = QStringLiteral("the helper did not answer: ") + report.helperError;
    }
    for (qsizetype i = 0; i < viaSystem.size(); ++i) {
        // A short answer (a broken connection) counts the unanswered paths as not deleted.
        if (static_cast<size_t>(i) < answers.size() && answers[static_cast<size_t>(i)])
            report.deleted << viaSystem[i];
        else
            report.failed.emplace_back(viaSystem[i], why);
    }
    return report;
}

QString cleanRemovalFolder(const QString& path, const CleanPaths& paths)
{
    QStringList folders{paths.home, paths.cache, paths.state, paths.downloads, paths.desktop};
    for (const DeveloperCache& d : paths.developerCaches)
        folders << d.folder.section(QLatin1Char('/'), 0, -2);
    QString deepest;
    for (const QString& f : folders) {
        if (deletionIsBelow(path, f) && f.size() > deepest.size())
            deepest = f;
    }
    return deepest;
}

DeletionReport deleteCleanPaths(const QStringList& paths, const CleanPaths& rules, SystemFileRemover* system, const OwnFileRemover& removeOwn)
{
    const DeletionRoute route{
        [&rules](const QString& p) { return cleanPathRefusal(p, rules); },
        [&rules](const QString& p) { return needsSystemRemoval(p, rules); },
        [&rules](const QString& p) { return cleanRemovalFolder(p, rules); },
    };
    return deleteSelection(paths, route, system, removeOwn);
}

} // namespace mavrel::clean
