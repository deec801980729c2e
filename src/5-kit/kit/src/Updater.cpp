/*
 * Works out how the running program was installed and tells the user where its updates come from.
 * Updater forwards each call to an UpdateController; the package manager controller is the default
 * and installs nothing, it only picks a message by install kind and passes it to a callback or a
 * message box.
 */
#include "mavrel/kit/Product.h"

#include "mavrel/strings/Localized.h"
#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace mavrel::kit {

// ----- Updates -----

InstallKind installKind(const QString& executable, const std::function<bool(const QString&)>& isFile)
{
    const auto fileThere = isFile ? isFile : [](const QString& path) { return QFileInfo(path).isFile(); };
    // Cleaning turns /usr/../opt/app into /opt/app, which would otherwise pass the prefix test
    // below.
    const QString path = QDir::cleanPath(executable);
    for (QDir folder = QFileInfo(path).dir();; ) {
        if (fileThere(folder.filePath(QStringLiteral("CMakeCache.txt"))))
            return InstallKind::buildFolder;
        if (folder.isRoot() || !folder.cdUp())
            break;
    }
    if (path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/usr/local/")))
        return InstallKind::packageManager;
    return InstallKind::byHand;
}

PackageManagerUpdateController::PackageManagerUpdateController(std::function<void(const QString&, const QString&)> notify, QString executable)
    : notify_(std::move(notify)), executable_(std::move(executable))
{
}

void PackageManagerUpdateController::checkForUpdates()
{
    const QString program = executable_.isEmpty() ? QCoreApplication::applicationFilePath() : executable_;
    QString title = Localized::kitUpdatesManagedTitle();
    QString message = Localized::kitUpdatesManagedMessage();
    // Only a packaged program is the package manager's to update; a build says where it lives instead.
    switch (installKind(program)) {
    case InstallKind::packageManager: break;
    case InstallKind::buildFolder:
        title = Localized::kitUpdatesBuildTitle();
        message = Localized::kitUpdatesBuildMessage(QFileInfo(program).path());
        break;
    case InstallKind::byHand:
        title = Localized::kitUpdatesManualTitle();
        message = Localized::kitUpdatesManualMessage(QFileInfo(program).path());
        break;
    }
    logInfo(QStringLiteral("Update check: ") + title);
    if (notify_) {
        notify_(title, message);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok);
    // The message can contain a folder path, and plain text keeps characters such as < in it from
    // being read as markup.
    box->setTextFormat(Qt::PlainText);
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself when it
    // closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// A null controller is replaced by the default one, which is why the forwarding methods use
// controller_ without a test.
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
