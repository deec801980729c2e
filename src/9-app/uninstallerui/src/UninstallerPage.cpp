#include "mavrel/uninstallui/UninstallerPage.h"

#include <mavrel/resultsui/GroupedResultsBrowser.h>

#include <mavrel/uninstall/UninstallerTree.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mavrel::uninstallui {

namespace {

QLabel* uninstallPlainLabel(const QString& text, QWidget* parent, double scale = 1.0, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

} // namespace

UninstallerPage::UninstallerPage(UninstallerSession& session, QWidget* parent) : QWidget(parent), session_(session)
{
    confirm = [this](int count, const QString& size) {
        return QMessageBox::question(this, QStringLiteral("Delete %1 %2?").arg(count).arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items")),
                                     QStringLiteral("%1 will be deleted. This cannot be undone.").arg(size))
            == QMessageBox::Yes;
    };
    alert = [this](const QString& title, const QString& text) { QMessageBox::warning(this, title, text); };
    confirmPackages = [this](const QStringList& names) {
        QMessageBox box(QMessageBox::Question, names.size() == 1 ? QStringLiteral("Remove 1 application?") : QStringLiteral("Remove %1 applications?").arg(names.size()),
                        QStringLiteral("The system's package manager will remove:\n%1").arg(names.join(QLatin1Char('\n'))),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Yes;
    };

    stack_ = new QStackedWidget(this);
    intro_ = new QWidget(stack_);
    auto* il = new QVBoxLayout(intro_);
    il->addStretch(1);
    il->addWidget(uninstallPlainLabel(QStringLiteral("Uninstaller"), intro_, 1.8, true));
    il->addWidget(uninstallPlainLabel(QStringLiteral("Find the applications on this computer and the files they leave behind "
                                                     "in your settings, caches and data folders."),
                                      intro_));
    auto* scan = new QPushButton(QStringLiteral("Scan"), intro_);
    scan->setDefault(true);
    il->addWidget(scan, 0, Qt::AlignHCenter);
    il->addStretch(2);

    progressPage_ = new QWidget(stack_);
    auto* pl = new QVBoxLayout(progressPage_);
    pl->addStretch(1);
    progressText_ = uninstallPlainLabel(QString(), progressPage_);
    progress_ = new QProgressBar(progressPage_);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(360);
    auto* stop = new QPushButton(QStringLiteral("Stop"), progressPage_);
    pl->addWidget(progressText_);
    pl->addWidget(progress_, 0, Qt::AlignHCenter);
    pl->addWidget(stop, 0, Qt::AlignHCenter);
    pl->addStretch(2);

    browser_ = new resultsui::GroupedResultsBrowser([this]() -> uninstall::GroupedResultsState& { return session_.state(); }, stack_);
    stack_->addWidget(intro_);
    stack_->addWidget(progressPage_);
    stack_->addWidget(browser_);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setContentsMargins(12, 0, 12, 6);
    status_->hide();
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(stack_, 1);
    l->addWidget(status_);

    connect(scan, &QPushButton::clicked, &session_, &UninstallerSession::startScan);
    connect(stop, &QPushButton::clicked, &session_, &UninstallerSession::stopScan);
    connect(&session_, &UninstallerSession::scanningChanged, this, &UninstallerPage::sync);
    connect(&session_, &UninstallerSession::progressChanged, this, &UninstallerPage::sync);
    connect(&session_, &UninstallerSession::resultsChanged, this, [this] {
        browser_->refresh(true);
        sync();
    });
    connect(&session_, &UninstallerSession::checksChanged, this, [this] { browser_->refresh(false); });
    connect(&session_, &UninstallerSession::deletionFinished, this, &UninstallerPage::onDeletionFinished);
    connect(browser_, &resultsui::GroupedResultsBrowser::filterChanged, &session_, &UninstallerSession::setFilter);
    connect(browser_, &resultsui::GroupedResultsBrowser::deleteRequested, this, [this] {
        const auto items = uninstall::selectedItems(session_.state().allGroups, false, false, false);
        const QStringList paths = uninstall::selectedPaths(session_.state().allGroups);
        const auto apps = uninstall::checkedPackageApplications(session_.state().allGroups, session_.applications());
        if (paths.isEmpty() && apps.empty())
            return;
        if (!paths.isEmpty() && (!confirm || !confirm(int(paths.size()), resultsui::resultsBytes(uninstall::totalSize(items)))))
            return;
        // The package manager asks for the administrator's approval itself; we ask the user first.
        QStringList names;
        for (const auto& a : apps)
            names << (a.name.isEmpty() ? a.identifier : a.name) + QStringLiteral(" (") + a.package + QLatin1Char(')');
        if (!names.isEmpty() && (!confirmPackages || !confirmPackages(names)))
            return;
        if (!names.isEmpty()) {
            status_->setText(QStringLiteral("Removing %1 with the system's package manager…").arg(names.join(QStringLiteral(", "))));
            status_->show();
        }
        session_.deleteChecked();
    });
    sync();
}

void UninstallerPage::sync()
{
    if (session_.isScanning()) {
        stack_->setCurrentWidget(progressPage_);
        progress_->setValue(int(session_.fraction() * 1000));
        progressText_->setText(session_.message().isEmpty() ? QStringLiteral("Scanning...") : session_.message());
    } else {
        stack_->setCurrentWidget(session_.hasResults() ? static_cast<QWidget*>(browser_) : intro_);
    }
    browser_->setDeleteEnabled(!session_.isDeleting());
}

void UninstallerPage::onDeletionFinished(const clean::DeletionReport& report)
{
    sync();
    if (report.allDeleted()) {
        status_->setText(QStringLiteral("Items deleted"));
        status_->show();
        return;
    }
    status_->hide();
    QString text = report.failed.size() == 1 ? QStringLiteral("1 item could not be deleted.")
                                             : QStringLiteral("%1 items could not be deleted.").arg(report.failed.size());
    for (const auto& [path, why] : report.failed)
        text += QStringLiteral("\n%1: %2").arg(path, why);
    if (alert)
        alert(QStringLiteral("Unable to delete items"), text);
}

} // namespace mavrel::uninstallui
