#include "mavrel/clean/CleanDeletion.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/NameService.h>
#include <mavrel/strings/Localized.h>

#include <algorithm>

#include <unistd.h>

namespace mavrel::clean {

void deleteThroughSystem(const QStringList& paths, SystemFileRemover* system, DeletionReport& report, const std::atomic<bool>* stop)
{
    if (paths.isEmpty())
        return;
    const SystemRemovalAnswers answers = !system             ? SystemRemovalAnswers{{}, Localized::daemonErrorNotRunning()}
        : stop && stop->load() ? SystemRemovalAnswers{{}, Localized::daemonErrorStopped()}
                               : system->deleteFiles(paths, stop);
    const std::size_t answered = std::min(answers.deleted.size(), static_cast<std::size_t>(paths.size()));
    if (answered < static_cast<std::size_t>(paths.size()))
        report.helperError = answers.unanswered.isEmpty() ? QStringLiteral("the helper did not answer") : answers.unanswered;
    for (std::size_t i = 0; i < static_cast<std::size_t>(paths.size()); ++i) {
        const QString& path = paths[static_cast<qsizetype>(i)];
        if (i >= answered)
            report.failed.emplace_back(path, report.helperError);
        else if (answers.deleted[i])
            report.deleted << path;
        else
            report.failed.emplace_back(path, QStringLiteral("the helper could not delete it"));
    }
}

namespace {

// What is left of the user's below a path, measured as the scan measured it for the offer (filescan::SizeProcedure),
// and by the same rule: nothing but folders beside other accounts' entries is nothing to offer.
PartlyRemoved whatIsLeft(const QString& path, const std::atomic<bool>* stop)
{
    auto size = std::make_shared<filescan::SizeCollector>();
    filescan::DiskScanSettings settings;
    settings.searchBundles = true;
    if (stop)
        settings.stop = [stop] { return stop->load(); };
    const filescan::DiskScanResult measured = filescan::DiskScanner().scan(path, {size}, settings);
    return {path, !measured.holdsOnlyOthersEntries(), static_cast<quint64>(std::max<qint64>(0, size->totalSize()))};
}

} // namespace

platform::RemovalRules ownRemovalRules(const QString& within)
{
    platform::RemovalRules rules;
    rules.within = within;
    rules.followLinksOf = ::geteuid();
    // The owner of a folder others may write may unlink their entries too: the application takes only its user's.
    rules.onlyOwnEntriesOf = ::geteuid();
    return rules;
}

DeletionReport deleteSelection(const QStringList& paths, const DeletionRoute& route, SystemFileRemover* system, const OwnFileRemover& removeOwn,
                               const std::atomic<bool>* stop)
{
    // Who holds each group is gathered while the first items are judged, where it is not fresh.
    paths::systemGroups().prepare();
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
        if (stop && stop->load()) {
            report.failed.emplace_back(path, platform::removalStoppedText());
            continue;
        }
        platform::RemovalRules rules = ownRemovalRules(route.removedFrom(path));
        if (route.wayRule)
            rules.wayRule = route.wayRule(path);
        if (stop)
            rules.stop = [stop] { return stop->load(); };
        const platform::RemovalResult r = removeOwn ? removeOwn(path, rules) : platform::removeItemWith(path, rules);
        if (r.removed)
            report.deleted << path;
        else
            report.failed.emplace_back(path, r.failure.isEmpty() ? QStringLiteral("not deleted") : r.failure);
        if (!r.removed && r.keptOfOthers > 0) {
            // What is left of the user's is measured only where the walk left more than others' entries.
            report.partlyRemoved.push_back(r.onlyOthersLeft ? PartlyRemoved{path, false, 0} : whatIsLeft(path, stop));
        }
    }
    deleteThroughSystem(viaSystem, system, report, stop);
    return report;
}

QString deepestFolderAbove(const QString& path, const QStringList& folders)
{
    QString deepest;
    for (const QString& f : folders) {
        if (cleanIsBelow(path, f) && f.size() > deepest.size())
            deepest = f;
    }
    return deepest;
}

QString cleanRemovalFolder(const QString& path, const CleanPaths& paths)
{
    QStringList folders = QStringList{paths.home} + paths.cleanedFolders();
    for (const DeveloperCache& d : paths.developerCaches)
        folders << d.folder.section(QLatin1Char('/'), 0, -2);
    return deepestFolderAbove(path, folders);
}

DeletionReport deleteCleanPaths(const QStringList& paths, const CleanPaths& rules, SystemFileRemover* system, const OwnFileRemover& removeOwn,
                                const std::atomic<bool>* stop)
{
    // The loose folders and the folders the cleaner reads from are judged once for the whole selection.
    const LooseApplicationFolders loose(rules.looseApplicationFolders());
    const SourceFolders outside(rules);
    const DeletionRoute route{
        [&rules, &loose, &outside](const QString& p) { return cleanPathRefusal(p, rules, loose, ListedKind::unknown, &outside); },
        [&rules](const QString& p) { return needsSystemRemoval(p, rules); },
        [&rules](const QString& p) { return cleanRemovalFolder(p, rules); },
        [&outside](const QString& p) { return outside.wayRule(p); },
    };
    return deleteSelection(paths, route, system, removeOwn, stop);
}

} // namespace mavrel::clean
