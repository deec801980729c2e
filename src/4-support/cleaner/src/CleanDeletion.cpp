#include "mavrel/clean/CleanDeletion.h"

#include <exception>

namespace mavrel::clean {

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

} // namespace mavrel::clean
