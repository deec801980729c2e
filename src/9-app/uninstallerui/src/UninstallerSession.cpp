#include "mavrel/uninstallui/UninstallerSession.h"
#include "mavrel/uninstallui/UninstallerResultsProvider.h"

#include <mavrel/platform/FileRemoval.h>
#include <mavrel/uninstall/UninstallerTree.h>
#include <mavrel/uninstall/UserServices.h>

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace mavrel::uninstallui {

UninstallerSession::UninstallerSession(uninstall::UninstallPaths paths, clean::SystemFileRemover* systemRemover,
                                       uninstall::PackageBackend* packages, clean::OwnFileRemover removeOwn, QObject* parent)
    : QObject(parent), paths_(paths), systemRemover_(systemRemover), packages_(packages), removeOwn_(std::move(removeOwn)),
      scanner_(std::make_unique<uninstall::ApplicationScanner>(std::move(paths)))
{
}

UninstallerSession::~UninstallerSession()
{
    tasks_.cancelAndWait();
    scanner_->stop();
    scanner_->wait();
}

void UninstallerSession::startScan()
{
    if (!scanner_->start(*this))
        return;
    scanning_ = true;
    fraction_ = 0;
    message_.clear();
    Q_EMIT scanningChanged();
}

void UninstallerSession::progressUpdate(double fraction, const QString& message)
{
    QPointer<UninstallerSession> self(this);
    QMetaObject::invokeMethod(this, [self, fraction, message] {
        if (!self)
            return;
        self->fraction_ = fraction;
        self->message_ = message;
        Q_EMIT self->progressChanged();
    }, Qt::QueuedConnection);
}

void UninstallerSession::scanDidFinish(const uninstall::UninstallScanResult& result)
{
    // Asked here, on the scanner's thread: the bus's answer may take long, and the page asks for it at every check.
    const std::optional<bool> serviceRunning = packageServiceAfterScan(result, packages_);
    QPointer<UninstallerSession> self(this);
    QMetaObject::invokeMethod(this, [self, result, serviceRunning] {
        if (!self)
            return;
        self->scanning_ = false;
        self->showResults(result.applications, result.gaps, serviceRunning);
        Q_EMIT self->scanningChanged();
    }, Qt::QueuedConnection);
}

void UninstallerSession::stopScan() { scanner_->stop(); }

std::optional<bool> packageServiceAfterScan(const uninstall::UninstallScanResult& result, uninstall::PackageBackend* packages)
{
    if (result.stopped)
        return std::nullopt;
    return packages && packages->isAvailable();
}

bool UninstallerSession::packageServiceRunning() const
{
    if (!serviceRunning_)
        serviceRunning_ = packages_ && packages_->isAvailable();
    return *serviceRunning_;
}

void UninstallerSession::setResults(std::vector<uninstall::ApplicationItem> results, filescan::ScanGaps gaps)
{
    showResults(std::move(results), std::move(gaps), std::nullopt);
}

void UninstallerSession::showResults(std::vector<uninstall::ApplicationItem> results, filescan::ScanGaps gaps, std::optional<bool> serviceRunning)
{
    applications_ = std::move(results);
    serviceRunning_ = serviceRunning;
    state_ = UninstallerResultsProvider::makeState(applications_);
    state_.gaps = gaps;
    hasResults_ = true;
    if (!filter_.isEmpty())
        setFilter(filter_);
    if (!state_.groups.empty())
        state_.highlightedGroupIndex = 1;
    Q_EMIT resultsChanged();
}

void UninstallerSession::clearResults()
{
    if (deleting_)
        return;
    applications_.clear();
    serviceRunning_.reset();
    state_ = uninstall::GroupedResultsState();
    filter_.clear();
    hasResults_ = false;
    Q_EMIT resultsChanged();
}

void UninstallerSession::setFilter(const QString& text)
{
    filter_ = text;
    UninstallerResultsProvider::filterDidChange(state_, text);
    Q_EMIT resultsChanged();
}

std::vector<uninstall::InstalledApplication> UninstallerSession::packageRemovals() const
{
    const auto checked = uninstall::checkedPackageApplications(state_.groups, applications_);
    return checked.empty() ? checked : uninstall::removedByPackageService(checked, packageServiceRunning());
}

void UninstallerSession::deleteChecked()
{
    // Only what the list shows: a group the search hides contributes nothing.
    const QStringList paths = uninstall::selectedPaths(state_.groups);
    // A wholly checked application that a package manager owns is removed through it, with its leftovers; one that
    // no package service removes stays, as the page said before.
    const auto checkedApps = uninstall::checkedPackageApplications(state_.groups, applications_);
    const auto apps = packageRemovals();
    if ((paths.isEmpty() && apps.empty()) || deleting_)
        return;
    QSet<QString> checkedIds;
    for (const auto& a : checkedApps)
        checkedIds.insert(a.identifier);
    deleting_ = true;
    Q_EMIT checksChanged();
    QPointer<UninstallerSession> self(this);
    auto rules = paths_;
    auto* system = systemRemover_;
    auto removeOwn = removeOwn_;
    auto* packages = packages_;
    auto* services = services_;
    tasks_.start([self, paths, apps, checkedIds, rules, system, removeOwn, packages, services](const std::atomic<bool>& cancelled) {
        // Packages first: their own files go with them, and the leftovers are what the package manager keeps.
        const auto failedApps = uninstall::removeManagedApplications(apps, packages, cancelled);
        // A stop while the package lists are read (a quit) leaves every path as it is.
        const auto owners = rules.readOwners([&cancelled] { return cancelled.load(); });
        clean::DeletionReport report;
        if (!owners) {
            for (const QString& path : paths)
                report.failed.emplace_back(path, platform::removalStoppedText());
        } else {
            // A user's service is stopped and disabled before its file goes.
            const auto stopped = uninstall::stopRemovedServices(paths, rules, *owners, services, cancelled);
            if (!stopped.remaining.isEmpty())
                report = uninstall::deleteUninstallPaths(stopped.remaining, rules, *owners, system, removeOwn, &cancelled);
            report.deleted << stopped.gone;
            report.failed.insert(report.failed.end(), stopped.failed.begin(), stopped.failed.end());
        }
        QSet<QString> failedIds, removedIds;
        for (const auto& [id, why] : failedApps) {
            failedIds.insert(id);
            report.failed.emplace_back(id, why);
        }
        for (const auto& a : apps)
            if (!failedIds.contains(a.identifier))
                removedIds.insert(a.identifier);
        // Still installed: those that failed and those no package service removes.
        const QSet<QString> keptIds = checkedIds - removedIds;
        QMetaObject::invokeMethod(self.data(), [self, report, keptIds, removedIds] {
            if (!self)
                return;
            self->deleting_ = false;
            uninstall::NodeSet hadItems;
            for (const auto& g : self->state_.allGroups)
                if (!g->children().empty())
                    hadItems.insert(g.get());
            // A leftover partly removed shows what is left of the user's, or goes when nothing of the user's is.
            auto dropped = uninstall::nodesForPaths(self->state_.allGroups, report.deleted);
            for (const auto& n : uninstall::applyPartlyRemoved(self->state_.allGroups, report.partlyRemoved))
                dropped.push_back(n);
            const auto changes = uninstall::dropFromParents(dropped);
            auto gone = changes.removedGroups;
            // A group whose leftovers all went leaves the list; one that had none to begin with stays.
            for (const auto& g : self->state_.allGroups) {
                if (g->children().empty() && hadItems.count(g.get()))
                    gone.insert(g.get());
                // A removed package takes its application out of the list; one still installed stays.
                if (removedIds.contains(g->identifier))
                    gone.insert(g.get());
                if (keptIds.contains(g->identifier) && gone.erase(g.get()) && changes.removedGroups.count(g.get())) {
                    // Every leftover went but the application did not: the group stays, without them.
                    std::vector<uninstall::GroupedResultNode*> all;
                    for (const auto& c : g->children())
                        all.push_back(c.get());
                    g->dropChildren(all);
                }
            }
            if (!removedIds.isEmpty())
                std::erase_if(self->applications_, [&](const auto& a) { return removedIds.contains(a.application.identifier); });
            self->state_.removeGroups(gone);
            Q_EMIT self->resultsChanged();
            Q_EMIT self->deletionFinished(report);
        }, Qt::QueuedConnection);
    });
}

} // namespace mavrel::uninstallui
