#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerResultsProvider.h"

#include <mavrel/clean/ScanGapsNotice.h>
#include <mavrel/resultsui/GroupedResultsViewController.h>

#include <mavrel/strings/Localized.h>
#include <mavrel/ui/presentation/Overlays.h>
#include <mavrel/uninstall/UninstallerTree.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace mavrel::uninstallui {

namespace {

// Whether an application's group lists files besides its package's: only then are files of the user's said to go
// with it.
bool pageListsOwnFiles(const std::vector<uninstall::GroupedResultNode::Ptr>& groups, const QString& identifier)
{
    const auto group = std::find_if(groups.begin(), groups.end(), [&identifier](const auto& g) { return g->identifier == identifier; });
    return group != groups.end() && uninstall::applicationFileCounts(**group).own > 0;
}

} // namespace

UninstallerPage::UninstallerPage(UninstallerSession& session, QWidget* parent) : QWidget(parent), session_(session)
{
    confirm = [this](int count, const QString&) {
        // The question is the dialog's text: a window title is cut short or not shown at all.
        QMessageBox box(QMessageBox::Information, Localized::uninstallerTitle(), Localized::generalConfirmDeleteItemsTitle(count),
                        QMessageBox::NoButton, this);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(Localized::generalActionIrreversible());
        QPushButton* remove = box.addButton(Localized::generalDeleteItems(count), QMessageBox::AcceptRole);
        box.addButton(Localized::generalCancel(), QMessageBox::RejectRole);
        box.setDefaultButton(remove);
        box.exec();
        return box.clickedButton() == remove;
    };
    alert = [this](const QString& title, const QString& text) { QMessageBox::warning(this, title, text); };
    confirmPackages = [this](const QStringList& names) {
        // As above: the question is the text, never the window title.
        QMessageBox box(QMessageBox::Question, Localized::uninstallerTitle(),
                        names.size() == 1 ? QStringLiteral("Remove 1 application?") : QStringLiteral("Remove %1 applications?").arg(names.size()),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        const auto removals = session_.packageRemovals();
        const bool ownFiles = std::any_of(removals.begin(), removals.end(),
                                          [this](const auto& a) { return pageListsOwnFiles(session_.state().groups, a.identifier); });
        box.setInformativeText(QStringLiteral("The system's package manager removes these packages with all their files, once an administrator "
                                              "approves:\n%1").arg(names.join(QLatin1Char('\n')))
                               + (ownFiles ? QStringLiteral("\n\nYour own files listed with them are removed too.") : QString()));
        return box.exec() == QMessageBox::Yes;
    };

    browser_ = new resultsui::GroupedResultsViewController([this]() -> uninstall::GroupedResultsState& { return session_.state(); }, this);
    cells_ = std::make_unique<UninstallerResultsProvider>();
    browser_->setShowsGroupRow(true);
    for (auto& kind : cells_->cellKinds())
        browser_->addCellKind(std::move(kind));
    // A checked application that the package service removes counts as one more item to delete; one that nothing
    // here removes does not count (the line below the list says so). Whether the service runs is the answer the
    // session keeps for these results: this is asked for every checked group at every refresh.
    browser_->removesWholeGroup = [this](const uninstall::GroupedResultNode& group) {
        const uninstall::InstalledApplication* app = uninstall::packageApplicationOf(group, session_.applications());
        return app && uninstall::managedRemoval(*app, session_.packageServiceRunning()).byPackageService;
    };
    // An application's row counts the files deleted here, as the confirmation counts them, and names apart the
    // package's files its outline lists too: only the package manager removes those ("Remove N applications?").
    browser_->setGroupEntryText([](const uninstall::GroupedResultNode& group) {
        const auto counts = uninstall::applicationFileCounts(group);
        if (counts.managed == 0)
            return Localized::groupedItems(counts.own);
        return counts.own == 0 ? QStringLiteral("package files") : Localized::groupedItems(counts.own) + QStringLiteral(" + package");
    });
    // Stops a running scan; the progress itself shows in the loading overlay over the browser.
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->hide();
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setContentsMargins(12, 0, 12, 6);
    status_->hide();
    // What the measuring could not read, under the results.
    gaps_ = new QLabel(this);
    gaps_->setTextFormat(Qt::PlainText);
    gaps_->setWordWrap(true);
    gaps_->setContentsMargins(12, 0, 12, 6);
    gaps_->hide();
    // What becomes of the checked applications that a package manager owns, said as soon as they are checked.
    plan_ = new QLabel(this);
    plan_->setTextFormat(Qt::PlainText);
    plan_->setWordWrap(true);
    plan_->setContentsMargins(12, 0, 12, 6);
    plan_->hide();
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(browser_, 1);
    l->addWidget(plan_);
    l->addWidget(stop_, 0, Qt::AlignHCenter);
    l->addWidget(status_);
    l->addWidget(gaps_);

    connect(stop_, &QPushButton::clicked, &session_, &UninstallerSession::stopScan);
    connect(&session_, &UninstallerSession::scanningChanged, this, &UninstallerPage::sync);
    connect(&session_, &UninstallerSession::progressChanged, this, &UninstallerPage::sync);
    connect(&session_, &UninstallerSession::resultsChanged, this, [this] {
        browser_->refresh(true);
        sync();
    });
    connect(&session_, &UninstallerSession::checksChanged, this, [this] {
        browser_->refresh(false);
        showRemovalPlan();
    });
    connect(browser_, &resultsui::GroupedResultsViewController::checksChanged, this, &UninstallerPage::showRemovalPlan);
    connect(&session_, &UninstallerSession::deletionFinished, this, &UninstallerPage::onDeletionFinished);
    // A page made again (after a visit to the intro) shows the search that still filters the session's list.
    browser_->searchField()->setText(session_.filter());
    connect(browser_, &resultsui::GroupedResultsViewController::filterChanged, &session_, &UninstallerSession::setFilter);
    connect(browser_, &resultsui::GroupedResultsViewController::deleteRequested, this, &UninstallerPage::confirmAndDelete);
    sync();
}

// What the list shows is deleted once the user agrees: a group the search hides contributes nothing.
void UninstallerPage::confirmAndDelete()
{
    const auto& shown = session_.state().groups;
    const auto items = uninstall::selectedItems(shown, false, false, false);
    const QStringList paths = uninstall::selectedPaths(shown);
    // Only what the running package service will do is asked for; the line below the list names the others.
    const auto apps = session_.packageRemovals();
    if (paths.isEmpty() && apps.empty())
        return;
    if (!paths.isEmpty() && (!confirm || !confirm(int(paths.size()), resultsui::resultsBytes(uninstall::totalSize(items)))))
        return;
    // The package manager asks for the administrator's approval itself; we ask the user first.
    QStringList names;
    for (const auto& a : apps)
        names << (a.name.isEmpty() ? a.identifier : a.name) + QStringLiteral(" (") + a.packages().join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!names.isEmpty() && (!confirmPackages || !confirmPackages(names)))
        return;
    if (!names.isEmpty()) {
        status_->setText(QStringLiteral("The system's package manager is removing %1…").arg(names.join(QStringLiteral(", "))));
        status_->show();
    }
    session_.deleteChecked();
}

void UninstallerPage::showRemovalPlan()
{
    const auto& groups = session_.state().groups;
    const auto apps = uninstall::checkedPackageApplications(groups, session_.applications());
    QStringList lines;
    // Whether the package service runs is asked of the bus once for these results: only when there is a plan to say.
    if (!apps.empty()) {
        const bool serviceRunning = session_.packageServiceRunning();
        for (const auto& app : apps)
            lines << uninstall::managedRemoval(app, serviceRunning, pageListsOwnFiles(groups, app.identifier)).text;
    }
    plan_->setText(lines.join(QLatin1Char('\n')));
    plan_->setVisible(!lines.isEmpty() && !session_.isScanning());
}

UninstallerPage::~UninstallerPage()
{
    delete browser_;
}

void UninstallerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The page scans when it has nothing to show; after a scan it shows the results until a new scan is asked for.
    if (!session_.hasResults() && !session_.isScanning())
        session_.startScan();
}

void UninstallerPage::sync()
{
    const bool showing = !session_.isScanning() && session_.hasResults();
    // Until a scan has ended there is nothing to say about what it found.
    if (showing != showsFindings_) {
        showsFindings_ = showing;
        if (showing)
            browser_->setEmptyTexts(QStringLiteral("No applications"), QStringLiteral("No applications were found."),
                                    QStringLiteral("No application matches the search."));
        else
            browser_->setEmptyTexts(Localized::uninstallerTitle(), QString(), QString());
    }
    showRemovalPlan();
    const QString gaps = showing ? clean::scanGapsNotice(session_.state().gaps) : QString();
    gaps_->setText(gaps);
    gaps_->setVisible(!gaps.isEmpty());
    const bool scanning = session_.isScanning();
    stop_->setVisible(scanning);
    if (scanning) {
        // The start of a scan brings the radar; its reports then update the same panel, animation untouched.
        const bool starting = !scanOverlayShown_;
        scanOverlayShown_ = true;
        const std::optional<QString> message = starting ? QString() : session_.message();
        ui::overlays::presentOverlay(browser_, ui::DataSetupableViewModel::make<ui::overlays::LoadingOverlayView>(
                                                   QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                   ui::overlays::LoadingOverlayModel{Localized::cleanScanning(),
                                                                                     starting ? std::optional(MavrelAnimation::radar) : std::nullopt,
                                                                                     message, starting ? 0.0 : session_.fraction()}));
    } else if (scanOverlayShown_) {
        scanOverlayShown_ = false;
        ui::overlays::dismissOverlay(browser_);
    }
    browser_->setDeleteEnabled(!session_.isDeleting());
}

void UninstallerPage::onDeletionFinished(const clean::DeletionReport& report)
{
    sync();
    // What went is said even when something else failed; the failures follow in an alert.
    status_->setText(QStringLiteral("Items deleted"));
    status_->setVisible(report.allDeleted() || !report.deleted.isEmpty());
    if (report.failed.empty())
        return;
    QString text = Localized::cleanDeleteFailMessage(qint64(report.failed.size()));
    for (const auto& [path, why] : report.failed)
        text += QStringLiteral("\n%1: %2").arg(path, why);
    if (alert)
        alert(Localized::cleanDeleteFailTitle(), text);
}

} // namespace mavrel::uninstallui
