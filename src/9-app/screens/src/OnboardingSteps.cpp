/*
 * Defines the onboarding steps and the order in which launch shows them. Constructors prepare the
 * texts, the buttons and a picture or animation, and a step ends when one of its handlers calls
 * complete(). The folder and newsletter steps also store a flag through the settings callbacks,
 * which checkCompletion reads back to tell whether the step is already done. Both wait for answers
 * that may arrive late, so they hold a weak pointer to their button and drop the answer if the
 * button is gone.
 */
#include "mavrel/screens/Onboarding.h"

#include "mavrel/screens/Intro.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/FolderPortal.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>

namespace mavrel::screens {

namespace {
// An empty result means that there is no usable picture, either because the icon is null or
// because it renders to nothing. The folder step relies on this to fall back to another image.
std::optional<QImage> onboardingImage(const QIcon& icon)
{
    if (icon.isNull())
        return std::nullopt;
    const QImage img = icon.pixmap(QSize(160, 160)).toImage();
    return img.isNull() ? std::nullopt : std::optional<QImage>(img);
}

// The application's own picture keeps its colours: a flat tint would leave a blank square.
std::optional<QImage> onboardingApplicationImage()
{
    const QIcon app = QApplication::windowIcon();
    return onboardingImage(app.isNull() ? assets::imageNamed(QStringLiteral("kestrane-icon")).value_or(QIcon()) : app);
}

// Unlike onboardingImage, this draws the asset through accentPixmap, at a fixed pixel ratio of 1.
// A name missing from the catalogue gives an empty result and not a blank picture.
std::optional<QImage> onboardingAsset(const char* name)
{
    auto icon = assets::imageNamed(QString::fromLatin1(name));
    if (!icon)
        return std::nullopt;
    const QImage img = accentPixmap(*icon, QSize(120, 120), 1).toImage();
    return img.isNull() ? std::nullopt : std::optional<QImage>(img);
}

// The button has no parent yet; each constructor hands it over through supplementaryViews.
QPushButton* onboardingButton(const QString& title, bool primary)
{
    auto* b = new QPushButton(title);
    b->setDefault(primary);
    b->setMinimumWidth(120);
    return b;
}
} // namespace

WelcomeOnboardingProvider::WelcomeOnboardingProvider()
{
    title = Localized::onboardingWelcomeTitle();
    description = Localized::onboardingWelcomeDescription();
    auto* done = onboardingButton(Localized::onboardingWelcomeAction(), true);
    // The button is also the context object, so the connection ends with it. The handler uses the
    // provider directly, which must therefore still exist whenever the button can be pressed.
    QObject::connect(done, &QPushButton::clicked, done, [this] { complete(); });
    supplementaryViews.emplace_back(done);
    image = onboardingApplicationImage();
}

// The base class sets the view up first, then the general next button is hidden, leaving the
// step's own button to complete it.
void WelcomeOnboardingProvider::setup(OnboardingStepViewController* view)
{
    OnboardingStepProvider::setup(view);
    view->nextButton()->hide();
}

// ----- File access -----

std::vector<QString> protectedHomeFolders(const QString& home)
{
    // Joins fixed English names to the given home, so /home/user gives /home/user/Downloads and so
    // on. userFolders asks the desktop instead and follows renamed or translated folders.
    return {QDir(home).filePath(QStringLiteral("Downloads")), QDir(home).filePath(QStringLiteral("Desktop")),
            QDir(home).filePath(QStringLiteral("Documents"))};
}

// Tries to open each folder and returns the ones that refused, in the order given. A folder that
// exists but denies access is returned; a missing one, or a path that runs through a plain file,
// is not. The call can block while a consent is pending, so grantPress runs it through the queue
// for its own list of folders.
std::vector<QString> FolderAccessOnboardingProcedure::foldersThatCannotBeListed(const std::vector<QString>& folders)
{
    std::vector<QString> failed;
    for (const QString& f : folders) {
        // Listing is what a sandbox's document portal turns into a consent; outside one it simply succeeds.
        DIR* d = ::opendir(QFile::encodeName(f).constData());
        if (!d) {
            // A folder that does not exist holds nothing to grant access to.
            if (errno != ENOENT && errno != ENOTDIR)
                failed.push_back(f);
            continue;
        }
        ::closedir(d);
    }
    return failed;
}

namespace {
std::vector<QString> userFolders()
{
    // The desktop's own names for the three folders, as the user's directory settings give them.
    return {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}
} // namespace

FolderAccessOnboardingProcedure::FolderAccessOnboardingProcedure() : FolderAccessOnboardingProcedure(userFolders()) {}

FolderAccessOnboardingProcedure::FolderAccessOnboardingProcedure(std::vector<QString> directories) : directories_(std::move(directories))
{
    name = QStringLiteral("FolderAccessOnboardingProcedure");
}

void FolderAccessOnboardingProcedure::execute()
{
    // The output is set before finish(), so that whatever waits for this procedure finds the
    // result in place.
    setOutput(foldersThatCannotBeListed(directories_));
    finish();
}

// An empty folder list stands for the user's own three folders and not for nothing to check.
DiskAccessOnboardingProvider::DiskAccessOnboardingProvider(OnboardingSettings settings, std::vector<QString> folders)
    : settings_(std::move(settings)), folders_(folders.empty() ? userFolders() : std::move(folders)), queue_(std::make_unique<ops::ProcedureQueue>())
{
    title = Localized::onboardingDiskAccessTitle();
    description = Localized::onboardingDiskAccessDescription();
    grant_ = onboardingButton(Localized::onboardingDiskAccessAction(), true);
    QObject::connect(grant_, &QPushButton::clicked, grant_, [this] { grantPress(); });
    supplementaryViews.emplace_back(grant_.data());
    // The desktop theme may lack this icon, in which case the tinted catalogue image takes its
    // place.
    image = onboardingImage(QIcon::fromTheme(QStringLiteral("user-home")));
    if (!image)
        image = onboardingAsset("downloads-icon");
}

DiskAccessOnboardingProvider::~DiskAccessOnboardingProvider()
{
    // A listing still waiting on a consent ends on its own thread; its answer finds the button gone.
    queue_->cancelAll();
}

// Answers at once, before returning. Without a way to read settings the answer is false, so the
// step counts as not done.
void DiskAccessOnboardingProvider::checkCompletion(std::function<void(bool)> answer)
{
    answer(settings_.value && settings_.value(QStringLiteral("fileAccessGranted")));
}

void DiskAccessOnboardingProvider::grantPress()
{
    // Disabling the button keeps a second press from starting another request. Nothing enables it
    // again, because every answer that is not dropped goes to handleAccessResult, which completes
    // the step.
    if (grant_)
        grant_->setEnabled(false);
    // The listing may wait on a consent dialog; it runs off the main thread and reports back through the button.
    if (!grant_)
        return;
    // The answer is dropped when the step's view (which owns the button) is gone before it arrives.
    const auto folders = folders_;
    if (folderportal::runsInSandbox()) {
        // In a sandbox only the folders the user picks in the portal's chooser become reachable.
        QPointer<QPushButton> button = grant_;
        folderportal::chooseFolders(Localized::onboardingDiskAccessTitle(), [this, button, folders](std::vector<QString> granted, const QString& error) {
            if (!button)
                return;
            // An error is only logged. The checks below still run and the step still completes, so
            // a failing portal does not hold the user here.
            if (!error.isEmpty())
                logError(QStringLiteral("The folder portal could not be asked: %1").arg(error));
            // Two kinds of failure are joined: wanted folders that were not granted, then granted
            // ones that still cannot be listed. If Documents was not picked, and Desktop was
            // picked but refuses to open, the alert names Documents and then Desktop.
            auto failed = folderportal::foldersNotGranted(folders, granted);
            for (const QString& f : FolderAccessOnboardingProcedure::foldersThatCannotBeListed(granted))
                failed.push_back(f);
            handleAccessResult(failed);
        });
        return;
    }
    queue_->cancelAll();
    auto listing = std::make_shared<FolderAccessOnboardingProcedure>(folders);
    QPointer<QPushButton> button = grant_;
    auto handler = ops::resultProcessingProcedure(listing, [this, button](const std::vector<QString>& failed) {
        // The handler only passes the result on to the main thread. The button is tested there,
        // where widgets are destroyed, so it cannot vanish between the test and the use.
        tolvane::mainAsync([this, button, failed] {
            if (button)
                handleAccessResult(failed);
        });
    });
    queue_->add(std::vector<ops::Procedure::Ptr>{listing, handler});
}

// Both the sandbox and the plain path end here, on success and on failure alike. An empty list
// skips the alert.
void DiskAccessOnboardingProvider::handleAccessResult(const std::vector<QString>& failed)
{
    if (!failed.empty()) {
        QStringList names;
        for (const QString& f : failed) {
            // The alert shows short names: /home/user/Downloads becomes Downloads. A path that
            // ends in a slash has an empty file name, so the whole path is shown for it.
            const QString name = QFileInfo(f).fileName();
            names << (name.isEmpty() ? f : name);
        }
        if (showAlert)
            showAlert(Localized::onboardingDiskAccessWarningTitle(), Localized::onboardingDiskAccessWarningMessage(names.join(QStringLiteral(", "))));
    }
    // Asked once: the alert says how to allow the rest later, and the step is not offered at every launch.
    if (settings_.setValue)
        settings_.setValue(QStringLiteral("fileAccessGranted"), true);
    complete();
}

// ----- Newsletter -----

NewsletterOnboardingProvider::NewsletterOnboardingProvider(OnboardingSettings settings, Subscribe subscribe)
    : settings_(std::move(settings)), send_(std::move(subscribe))
{
    title = Localized::onboardingWelcomeTitle();
    description = Localized::onboardingWelcomeDescription();
    email_ = new QLineEdit(QString());
    email_->setPlaceholderText(QStringLiteral("Email"));
    email_->setFixedWidth(80);
    subscribe_ = onboardingButton(QStringLiteral("Subscribe"), true);
    QObject::connect(subscribe_, &QPushButton::clicked, subscribe_, [this] { subscribePress(); });
    noThanks_ = onboardingButton(QStringLiteral("No thanks"), false);
    noThanks_->setFlat(true);
    QObject::connect(noThanks_, &QPushButton::clicked, noThanks_, [this] { cancelPress(); });
    supplementaryViews.emplace_back(email_.data());
    supplementaryViews.emplace_back(subscribe_.data());
    supplementaryViews.emplace_back(noThanks_.data());
    animation = QStringLiteral("envelope");
}

QString NewsletterOnboardingProvider::unavailableMessage()
{
    return QStringLiteral("Subscribing is not available in this version. No address was sent.");
}

// The text is remembered even when no view is attached. An empty text hides the footnote, which is
// how an earlier message is taken away.
void NewsletterOnboardingProvider::say(const QString& text)
{
    message_ = text;
    if (!viewController)
        return;
    viewController->footnoteLabel()->setText(text);
    viewController->footnoteLabel()->setVisible(!text.isEmpty());
}

void NewsletterOnboardingProvider::subscribePress()
{
    // Nothing is sent unless a subscription service was given; the step says so instead.
    if (!send_) {
        say(unavailableMessage());
        return;
    }
    // If the field is gone the address is empty, fails the pattern below and leads to the same
    // request as an empty entry.
    const QString address = email_ ? email_->text().trimmed() : QString();
    static const QRegularExpression plausible(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    if (!plausible.match(address).hasMatch()) {
        say(QStringLiteral("Please enter an email address."));
        return;
    }
    // This has to come before the call, because send_ may answer straight away and the answer
    // enables the button again.
    subscribe_->setEnabled(false);
    // The answer is dropped when the step's view (which owns the button) is gone before it arrives.
    QPointer<QPushButton> button = subscribe_;
    send_(address, [this, button](std::optional<QString> failure) {
        if (!button)
            return;
        button->setEnabled(true);
        // A value here is the reason for the failure, and no value means success. After a failure
        // the step stays open with the button enabled, so the user can try again; the flag is
        // stored only on success.
        if (failure) {
            say(*failure);
            return;
        }
        say({});
        if (settings_.setValue)
            settings_.setValue(QStringLiteral("newsletterSetupCompleted"), true);
        complete();
    });
}

void NewsletterOnboardingProvider::checkCompletion(std::function<void(bool)> answer)
{
    answer(settings_.value && settings_.value(QStringLiteral("newsletterSetupCompleted")));
}

void NewsletterOnboardingProvider::setup(OnboardingStepViewController* view)
{
    OnboardingStepProvider::setup(view);
    view->nextButton()->hide();
}

void NewsletterOnboardingProvider::cancelPress()
{
    // Declining is an answer too: the step is not offered again.
    if (settings_.setValue)
        settings_.setValue(QStringLiteral("newsletterSetupCompleted"), true);
    complete();
}

// ----- Finish -----

FinishOnboardingProvider::FinishOnboardingProvider()
{
    title = Localized::onboardingFinishedTitle();
    description = Localized::onboardingFinishedDescription();
    auto* done = onboardingButton(Localized::onboardingFinishedAction(), true);
    QObject::connect(done, &QPushButton::clicked, done, [this] { complete(); });
    supplementaryViews.emplace_back(done);
    animation = QStringLiteral("checkStripes");
}

void FinishOnboardingProvider::setup(OnboardingStepViewController* view)
{
    OnboardingStepProvider::setup(view);
    view->nextButton()->hide();
}

// The order of this list is the order of the steps. Only the folder and newsletter steps receive
// the settings, since they are the ones that store a flag.
std::vector<std::shared_ptr<OnboardingStepProvider>> launchOnboardingSteps(const OnboardingSettings& settings)
{
    return {std::make_shared<WelcomeOnboardingProvider>(), std::make_shared<DiskAccessOnboardingProvider>(settings),
            std::make_shared<NewsletterOnboardingProvider>(settings), std::make_shared<FinishOnboardingProvider>()};
}

} // namespace mavrel::screens
