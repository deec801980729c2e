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

namespace {
std::unique_ptr<Updater>& sharedUpdater()
{
    static std::unique_ptr<Updater> u;
    return u;
}
std::unique_ptr<UpdateController>& pendingController()
{
    static std::unique_ptr<UpdateController> c;
    return c;
}
} // namespace

Updater::Updater(std::unique_ptr<UpdateController> controller) : controller_(std::move(controller)) {}

Updater& Updater::shared()
{
    auto& u = sharedUpdater();
    if (!u) {
        auto controller = std::move(pendingController());
        if (!controller)
            controller = std::make_unique<PackageManagerUpdateController>();
        u.reset(new Updater(std::move(controller)));
    }
    return *u;
}

void Updater::resetShared(std::unique_ptr<UpdateController> controller)
{
    sharedUpdater().reset();
    pendingController() = std::move(controller);
}

void Updater::start()
{
    shared().controller().startUpdater();
}

bool Updater::automaticallyChecksForUpdates()
{
    return shared().controller().automaticallyChecksForUpdates();
}

bool Updater::checksForUpdatesItself()
{
    return shared().controller().checksForUpdatesItself();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    shared().controller().setAutomaticallyChecksForUpdates(on);
}

void Updater::checkForUpdates()
{
    controller_->checkForUpdates();
}

} // namespace mavrel::kit
