#include "mavrel/clean/CleanDeletion.h"

#include <mavrel/strings/Localized.h>

#include <algorithm>

namespace mavrel::clean {

void deleteThroughSystem(const QStringList& paths, SystemFileRemover* system, DeletionReport& report)
{
    if (paths.isEmpty())
        return;
    const SystemRemovalAnswers answers = system ? system->deleteFiles(paths, nullptr) : SystemRemovalAnswers{{}, Localized::daemonErrorNotRunning()};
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

DeletionReport deleteCleanPaths(const QStringList& paths, const CleanPaths& rules, SystemFileRemover* system, const OwnFileRemover& removeOwn)
{
    DeletionReport report;
    QStringList viaSystem;
    for (const QString& path : paths) {
        if (auto refusal = cleanPathRefusal(path, rules)) {
            report.failed.emplace_back(path, *refusal);
            continue;
        }
        if (needsSystemRemoval(path, rules)) {
            viaSystem << path;
            continue;
        }
        const platform::RemovalResult r = removeOwn(path);
        if (r.removed)
            report.deleted << path;
        else
            report.failed.emplace_back(path, r.failure.isEmpty() ? QStringLiteral("not deleted") : r.failure);
    }
    deleteThroughSystem(viaSystem, system, report);
    return report;
}

} // namespace mavrel::clean
