#include "mavrel/uninstallui/UninstallerSession.h"

#include <mavrel/uninstall/UninstallerTree.h>

#include <QPointer>
#include <QThreadPool>

namespace mavrel::uninstallui {

UninstallerSession::UninstallerSession(uninstall::UninstallPaths paths, clean::SystemFileRemover* systemRemover,
                                       uninstall::PackageBackend* packages, clean::OwnFileRemover removeOwn, QObject* parent)
    : QObject(parent), paths_(paths), systemRemover_(systemRemover), packages_(packages), removeOwn_(std::move(removeOwn)),
      scanner_(std::make_unique<uninstall::ApplicationScanner>(std::move(paths)))
{
}

UninstallerSession::~UninstallerSession()
{
    scanner_->stop();
    scanner_->wait();
}

void UninstallerSession::startScan()
{
    QPointer<UninstallerSession> self(this);
    const bool started = scanner_->start(
        [self](double f, const QString& category) {
            QMetaObject::invokeMethod(self.data(), [self, f, category] {
                if (!self)
                    return;
                self->fraction_ = f;
                self->message_ = QStringLiteral("Scanning %1...").arg(category);
                Q_EMIT self->progressChanged();
            }, Qt::QueuedConnection);
        },
        [self](const uninstall::UninstallScanResult& r) {
            QMetaObject::invokeMethod(self.data(), [self, r] {
                if (!self)
                    return;
                self->scanning_ = false;
                self->setResults(r.applications);
                Q_EMIT self->scanningChanged();
            }, Qt::QueuedConnection);
        });
    if (!started)
        return;
    scanning_ = true;
    fraction_ = 0;
    message_.clear();
    Q_EMIT scanningChanged();
}

void UninstallerSession::stopScan() { scanner_->stop(); }

void UninstallerSession::setResults(std::vector<uninstall::ApplicationLeftovers> results)
{
    applications_ = std::move(results);
    state_ = uninstall::GroupedResultsState(uninstall::buildUninstallerTree(applications_));
    hasResults_ = true;
    if (!filter_.isEmpty())
        setFilter(filter_);
    if (!state_.groups.empty())
        state_.highlightedGroupIndex = 1;
    Q_EMIT resultsChanged();
}

void UninstallerSession::setFilter(const QString& text)
{
    filter_ = text;
    state_.groups = uninstall::filterGroups(state_.allGroups, text);
    // The highlight never points past the list (signed arithmetic: an empty list has no last row).
    const qsizetype n = qsizetype(state_.groups.size());
    if (n == 0)
        state_.highlightedGroupIndex = std::nullopt;
    else if (!state_.highlightedGroupIndex || *state_.highlightedGroupIndex > n)
        state_.highlightedGroupIndex = 1;
    Q_EMIT resultsChanged();
}

void UninstallerSession::deleteChecked()
{
    const QStringList paths = uninstall::selectedPaths(state_.allGroups);
    if (paths.isEmpty() || deleting_)
        return;
    deleting_ = true;
    Q_EMIT checksChanged();
    QPointer<UninstallerSession> self(this);
    auto rules = paths_;
    auto* system = systemRemover_;
    auto removeOwn = removeOwn_;
    QThreadPool::globalInstance()->start([self, paths, rules, system, removeOwn] {
        const auto report = uninstall::deleteUninstallPaths(paths, rules, rules.readOwners(), system, removeOwn);
        QMetaObject::invokeMethod(self.data(), [self, report] {
            if (!self)
                return;
            self->deleting_ = false;
            uninstall::NodeSet hadItems;
            for (const auto& g : self->state_.allGroups)
                if (!g->children().empty())
                    hadItems.insert(g.get());
            const auto changes = uninstall::dropFromParents(uninstall::nodesForPaths(self->state_.allGroups, report.deleted));
            auto gone = changes.removedGroups;
            // A group whose leftovers all went leaves the list; one that had none to begin with stays.
            for (const auto& g : self->state_.allGroups)
                if (g->children().empty() && hadItems.count(g.get()))
                    gone.insert(g.get());
            self->state_.removeGroups(gone);
            Q_EMIT self->resultsChanged();
            Q_EMIT self->deletionFinished(report);
        }, Qt::QueuedConnection);
    });
}

} // namespace mavrel::uninstallui
