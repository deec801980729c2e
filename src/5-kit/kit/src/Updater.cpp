#include "mavrel/kit/Product.h"

#include "mavrel/strings/Localized.h"
#include "tolvane/Log.h"

#include <QMessageBox>

namespace mavrel::kit {

// ----- Updates -----

PackageManagerUpdateController::PackageManagerUpdateController(std::function<void(const QString&, const QString&)> notify)
    : notify_(std::move(notify))
{
}

void PackageManagerUpdateController::checkForUpdates()
{
    const QString title = Localized::kitUpdatesManagedTitle();
    const QString message = Localized::kitUpdatesManagedMessage();
    logInfo(QStringLiteral("Update check: updates are installed by the package manager."));
    if (notify_) {
        notify_(title, message);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

Updater::Updater(std::unique_ptr<UpdateController> controller, QObject* parent)
    : QObject(parent), controller_(controller ? std::move(controller) : std::make_unique<PackageManagerUpdateController>())
{
}

void Updater::start()
{
    controller_->startUpdater();
}

bool Updater::automaticallyChecksForUpdates() const
{
    return controller_->automaticallyChecksForUpdates();
}

bool Updater::checksForUpdatesItself() const
{
    return controller_->checksForUpdatesItself();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    controller_->setAutomaticallyChecksForUpdates(on);
}

void Updater::checkForUpdates()
{
    controller_->checkForUpdates();
}

} // namespace mavrel::kit
