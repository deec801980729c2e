#include "mavrel/cleanui/CleanerSession.h"

#include <tolvane/Log.h>

#include <QPointer>

namespace mavrel::cleanui {

CleanerSession::CleanerSession(std::shared_ptr<clean::CleanScanner> scanner, clean::SystemFileRemover* systemRemover, clean::OwnFileRemover removeOwn,
                               QObject* parent)
    : QObject(parent), scanner_(std::move(scanner)), systemRemover_(systemRemover), removeOwn_(std::move(removeOwn))
{
    scanner_->addListener(this);
}

CleanerSession::~CleanerSession()
{
    tasks_.cancelAndWait();
    scanner_->removeListener(this);
    scanner_->stop();
}

void CleanerSession::startScan()
{
    if (scanner_->isRunning() || deleting_)
        return;
    fraction_ = 0;
    message_.clear();
    progress_ = {};
    scanner_->start();
    Q_EMIT scanningChanged();
}

void CleanerSession::stopScan()
{
    scanner_->stop();
}

void CleanerSession::clearResults()
{
    results_.reset();
    Q_EMIT resultsChanged();
}

void CleanerSession::setResults(const clean::CleanGroups& groups)
{
    results_ = CleanResultsProvider::makeState(groups);
    Q_EMIT resultsChanged();
}

void CleanerSession::deleteChecked()
{
    if (!results_ || deleting_)
        return;
    auto entries = CleanResultsProvider::entriesToDelete(*results_);
    if (entries.empty())
        return;
    deleting_ = true;
    const QStringList paths = CleanResultsProvider::pathsOf(entries);
    const clean::CleanPaths rules = scanner_->paths();
    QPointer<CleanerSession> self(this);
    clean::SystemFileRemover* system = systemRemover_;
    // Removal may take long (large folders): a task of this session, the report back on the main thread.
    tasks_.start([self, entries = std::move(entries), paths, rules, system, removeOwn = removeOwn_](const std::atomic<bool>& cancelled) {
        // A quit stops the removal: a folder at its next entry, the daemon's call at once.
        const clean::DeletionReport report = clean::deleteCleanPaths(paths, rules, system, removeOwn, &cancelled);
        for (const auto& [path, why] : report.failed)
            logError(QStringLiteral("Failed to delete ") + path + QStringLiteral(": ") + why);
        tolvane::mainAsync([self, entries, report] {
            if (!self)
                return;
            self->deleting_ = false;
            // The stored results change even when no page shows them, so deleted files never come back; what
            // failed stays, still checked.
            CleanResultsProvider::Outcome outcome;
            if (self->results_)
                outcome = CleanResultsProvider::applyDeletion(*self->results_, entries, report);
            Q_EMIT self->resultsChanged();
            Q_EMIT self->deletionFinished(report, qint64(outcome.deleted.size()), outcome.failed);
        });
    });
}

void CleanerSession::scanDidStart()
{
    Q_EMIT scanningChanged();
}

void CleanerSession::scanDidFinish()
{
    results_ = CleanResultsProvider::makeState(scanner_->groups());
    results_->gaps = scanner_->gaps();
    scanner_->cleanup();
    Q_EMIT scanningChanged();
    Q_EMIT resultsChanged();
}

void CleanerSession::scanDidStop()
{
    Q_EMIT scanningChanged();
}

void CleanerSession::progressUpdate(double fraction, const QString& message)
{
    fraction_ = fraction;
    message_ = message;
    Q_EMIT progressChanged();
}

void CleanerSession::scanProgress(const filescan::ScanProgress& progress)
{
    progress_ = progress;
    Q_EMIT progressChanged();
}

} // namespace mavrel::cleanui
