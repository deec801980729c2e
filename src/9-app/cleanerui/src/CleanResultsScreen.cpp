#include "mavrel/cleanui/CleanResultsScreen.h"

#include <mavrel/clean/ScanGapsNotice.h>
#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/ui/presentation/Overlays.h>
#include <mavrel/ui/views/ViewSupport.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace mavrel::cleanui {

CleanResultsScreen::CleanResultsScreen(CleanerSession& session, QWidget* parent) : QWidget(parent), session_(session)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    browser_ = new resultsui::GroupedResultsViewController(
        [this]() -> uninstall::GroupedResultsState& {
            auto* r = session_.mutableResults();
            return r ? *r : emptyState_;
        },
        this);
    browser_->setSearchEnabled(false);
    browser_->setEmptyTexts(Localized::cleanTitle(), QString(), QString());
    browser_->selectionText = [](const std::vector<uninstall::GroupedResultNode::Ptr>& checked) {
        return CleanResultsProvider::deleteSheetTitle(checked);
    };
    l->addWidget(browser_, 1);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(20, 0, 20, 12);
    scan_ = new QPushButton(this);
    foot->addWidget(scan_);
    // What the scan could not read, beside the button that scans again.
    gaps_ = new ui::PlainLabel(this, ui::ColorRef::named(ui::ColorRef::Role::secondaryLabel));
    gaps_->setTextFormat(Qt::PlainText);
    gaps_->setWordWrap(true);
    gaps_->hide();
    foot->addWidget(gaps_, 1);
    foot->addStretch(1);
    l->addLayout(foot);

    connect(scan_, &QPushButton::clicked, this, [this] {
        if (session_.isScanning()) {
            session_.stopScan();
        } else {
            session_.clearResults();
            session_.startScan();
        }
    });
    connect(browser_, &resultsui::GroupedResultsViewController::deleteRequested, this, &CleanResultsScreen::askAndDelete);
    connect(&session_, &CleanerSession::scanningChanged, this, &CleanResultsScreen::refresh);
    connect(&session_, &CleanerSession::resultsChanged, this, &CleanResultsScreen::refresh);
    connect(&session_, &CleanerSession::progressChanged, this, &CleanResultsScreen::refreshProgress);
    connect(&session_, &CleanerSession::deletionFinished, this, &CleanResultsScreen::showReport);
    if (!session_.results() && !session_.isScanning())
        session_.startScan();
    refresh();
}

CleanResultsScreen::~CleanResultsScreen() = default;

ui::MavrelButtonView* CleanResultsScreen::deleteButton() const
{
    return browser_->deleteButton();
}

void CleanResultsScreen::refresh()
{
    const bool scanning = session_.isScanning();
    scan_->setText(scanning ? Localized::generalCancel() : Localized::cleanNewScan());
    scan_->setEnabled(!session_.isDeleting());
    browser_->setDeleteEnabled(!scanning && !session_.isDeleting() && session_.results().has_value());
    const QString gaps = scanning || !session_.results() ? QString() : clean::scanGapsNotice(session_.results()->gaps);
    gaps_->setText(gaps);
    gaps_->setVisible(!gaps.isEmpty());
    browser_->refresh(true);
    if (scanning && !scanOverlayShown_) {
        // A scan that starts gets the radar from its beginning; its reports then update the same panel.
        scanOverlayShown_ = true;
        ui::overlays::presentOverlay(browser_, ui::DataSetupableViewModel::make<ui::overlays::LoadingOverlayView>(
                                                   QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                   ui::overlays::LoadingOverlayModel{Localized::cleanScanning(), MavrelAnimation::radar, QString(), 0.0}));
    } else if (!scanning && scanOverlayShown_) {
        scanOverlayShown_ = false;
        ui::overlays::dismissOverlay(browser_);
    }
}

void CleanResultsScreen::refreshProgress()
{
    if (!session_.isScanning() || !scanOverlayShown_)
        return;
    ui::overlays::presentOverlay(browser_, ui::DataSetupableViewModel::make<ui::overlays::LoadingOverlayView>(
                                               QUuid::createUuid().toString(QUuid::WithoutBraces),
                                               ui::overlays::LoadingOverlayModel{Localized::cleanScanning(), std::nullopt, session_.message(), session_.fraction()}));
}

void CleanResultsScreen::askAndDelete()
{
    const auto* results = session_.mutableResults();
    if (!results || session_.isDeleting())
        return;
    const auto entries = CleanResultsProvider::entriesToDelete(*results);
    if (entries.empty())
        return;
    const int n = int(entries.size());
    const QString size = resultsui::resultsBytes(uninstall::totalSize(entries));
    bool yes = false;
    if (confirm) {
        yes = confirm(n, size);
    } else {
        QMessageBox box(QMessageBox::Information, Localized::cleanTitle(), Localized::generalConfirmDeleteItemsTitle(n), QMessageBox::NoButton, this);
        box.setInformativeText(Localized::generalActionIrreversible());
        auto* del = box.addButton(Localized::generalDeleteItems(n), QMessageBox::DestructiveRole);
        box.addButton(Localized::generalCancel(), QMessageBox::RejectRole);
        box.exec();
        yes = box.clickedButton() == del;
    }
    if (!yes)
        return;
    session_.deleteChecked();
    refresh();
}

void CleanResultsScreen::showReport(const clean::DeletionReport& report, qint64 deleted, qint64 failed)
{
    lastFailure_.clear();
    lastSuccess_.clear();
    if (failed > 0)
        showFailures(report, failed);
    if (deleted > 0) {
        lastSuccess_ = Localized::cleanDeleteSuccess(deleted);
        ui::overlays::presentMessageOverlay(this, {QStringLiteral("checkSuccess"), lastSuccess_, {}});
    }
}

void CleanResultsScreen::showFailures(const clean::DeletionReport& report, qint64 failed)
{
    QStringList lines;
    for (const auto& [path, why] : report.failed) {
        if (lines.size() == 20) {
            lines << QStringLiteral("…");
            break;
        }
        lines << path + QStringLiteral(": ") + why;
    }
    lastFailure_ = Localized::cleanDeleteFailMessage(failed);
    // Some paths got no answer from the daemon: what happened and what to do.
    if (!report.helperError.isEmpty())
        lastFailure_ += QLatin1Char('\n') + report.helperError;
    QMessageBox box(QMessageBox::Warning, Localized::cleanTitle(), Localized::cleanDeleteFailTitle(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(lastFailure_);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
    if (!confirm) // tests answer questions themselves and see no alerts
        box.exec();
}

} // namespace mavrel::cleanui
