/*
 * Registers factories for the four feature intro pages and builds the first-run onboarding sheet
 * with its alerts. Each intro page gets callbacks instead of direct links: one pushes the matching
 * results or tool page on the router, and for the cleaner and the uninstaller two more read and
 * forget saved results in the session. Router and sessions are held through QPointer, since the
 * factories stay in the registry and may run after those objects are gone. The onboarding part
 * reaches the settings store through a small adapter that knows two keys, and keeps only the steps
 * that are still incomplete.
 */
#include "mavrel/shell/FeaturePages.h"

#include "mavrel/kit/Sheet.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/screens/IntroProviders.h"
#include "mavrel/cleanui/CleanerSession.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Router.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <QDialog>
#include <QMessageBox>
#include <QVBoxLayout>

#include <QPointer>

namespace mavrel::shell {

namespace {
// The view takes over the provider and is returned without a parent, so whoever receives the page
// must adopt or delete it.
QWidget* featureIntroPage(std::unique_ptr<screens::IntroProvider> provider)
{
    auto* view = new screens::IntroViewController;
    view->setIntroProvider(std::move(provider));
    return view;
}
} // namespace

void registerFeatureIntroPages(PageRegistry& registry, Router& router, cleanui::CleanerSession* cleaner, uninstallui::UninstallerSession* uninstaller)
{
    QPointer<Router> weak(&router);
    // Makes one navigation callback per page kind, for example pusher(K::trim) yields a closure
    // that pushes the plain trim sub-route.
    auto pusher = [weak](SubRoute::Kind kind) {
        return [weak, kind] {
            // Navigation waits for the button's own event to finish, as the page it replaces may go.
            QMetaObject::invokeMethod(weak.data(), [weak, kind] {
                // Tested again inside the queued call, because the router can be destroyed between
                // the click and the moment the event loop gets here.
                if (weak)
                    weak->push(SubRoute::plain(kind));
            }, Qt::QueuedConnection);
        };
    };
    using K = SubRoute::Kind;
    QPointer<cleanui::CleanerSession> cleanerSession(cleaner);
    registry.registerPage(AppRoute::clean, [pusher, session = cleanerSession] {
        // Reads the session when called, so it gives the count of that moment and not the one at
        // registration. An empty optional means there are no results, which is different from
        // results holding zero items.
        auto savedItems = [session]() -> std::optional<int> {
            if (!session || !session->results())
                return std::nullopt;
            return int(uninstall::totalItems(session->results()->groups));
        };
        auto clearSaved = [session] {
            if (session)
                session->clearResults();
        };
        return featureIntroPage(std::make_unique<screens::CleanIntroProvider>(pusher(K::cleanResults), savedItems, clearSaved));
    });
    registry.registerPage(AppRoute::optimizer, [pusher] { return featureIntroPage(std::make_unique<screens::OptimizerIntroProvider>(pusher(K::optimizer))); });
    registry.registerPage(AppRoute::trim, [pusher] { return featureIntroPage(std::make_unique<screens::TrimIntroProvider>(pusher(K::trim))); });
    QPointer<uninstallui::UninstallerSession> uninstallerSession(uninstaller);
    registry.registerPage(AppRoute::uninstaller, [pusher, session = uninstallerSession] {
        // After a scan: "New Scan" forgets the results (the results page then scans again) or they are shown.
        auto saved = [session]() -> std::optional<int> {
            if (!session || !session->hasResults())
                return std::nullopt;
            // This counts groups, where the cleaner's callback counts items: three groups of ten
            // entries give 3 here, not 30.
            return int(session->state().groups.size());
        };
        auto clear = [session] {
            if (session)
                session->clearResults();
        };
        return featureIntroPage(std::make_unique<screens::UninstallerIntroProvider>(pusher(K::uninstallerResults), saved, clear));
    });
}

// The returned reader and writer both keep a reference to the store, so the store must outlive
// them and every step built on them.
screens::OnboardingSettings onboardingSettings(AppSettings& store)
{
    // Maps a plain key name to its typed settings key. Any other name gives null, which the reader
    // turns into false and the writer ignores, so a new onboarding step with its own key has to be
    // added here.
    auto keyOf = [](const QString& key) -> const SettingsKey<bool>* {
        if (key == SettingsKeys::fileAccessGranted().name)
            return &SettingsKeys::fileAccessGranted();
        if (key == SettingsKeys::newsletterSetupCompleted().name)
            return &SettingsKeys::newsletterSetupCompleted();
        return nullptr;
    };
    return {[keyOf, &store](const QString& key) {
                const auto* k = keyOf(key);
                return k && store.value(*k);
            },
            [keyOf, &store](const QString& key, bool on) {
                if (const auto* k = keyOf(key))
                    store.setValue(*k, on);
            }};
}

// True as soon as one of the two answers is missing: with file access stored and the newsletter
// step open, the sheet is still needed.
bool stepOnboardingNeeded(const AppSettings& store)
{
    return !store.value(SettingsKeys::fileAccessGranted()) || !store.value(SettingsKeys::newsletterSetupCompleted());
}

QMessageBox* makeDiskAccessAlert(QWidget* parent, const QString& title, const QString& message)
{
    return new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, parent);
}

// Has no parent, so the caller must show it and delete it.
QMessageBox* makeMoveToApplicationsAlert()
{
    return new QMessageBox(QMessageBox::Critical, Localized::generalMoveToApplications(), Localized::generalMoveToApplicationsMessage(), QMessageBox::Ok);
}

// Opens the sheet without blocking and returns at once. The outcome arrives through the finished
// callback, which runs when the dialog is accepted and also when it is dismissed.
QDialog* presentStepOnboarding(QWidget* window, AppSettings& store, std::function<void()> finished)
{
    auto* sheet = new QDialog(window);
    // The dialog deletes itself when closed, so a caller that keeps the returned pointer must hold
    // it weakly.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("Mavrel"));
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    auto* view = new screens::OnboardingViewController(sheet);
    l->addWidget(view);
    QPointer<QDialog> weak(sheet);
    view->completionCallback = [weak] {
        if (weak)
            weak->accept();
    };
    QObject::connect(sheet, &QDialog::finished, sheet, [finished] {
        if (finished)
            finished();
    });
    // The manager lives only for this call. The steps are shared pointers, so those queued on the
    // view survive it.
    screens::OnboardingManager manager;
    manager.launchSteps = screens::launchOnboardingSteps(onboardingSettings(store));
    // The alert hook has to be set before the steps are handed to the view below, since a step may
    // want to show its alert once it is on screen.
    for (auto& step : manager.launchSteps)
        if (auto* access = dynamic_cast<screens::DiskAccessOnboardingProvider*>(step.get()))
            access->showAlert = [weak](const QString& title, const QString& message) {
                std::unique_ptr<QMessageBox> box(makeDiskAccessAlert(weak, title, message));
                // exec() runs a nested event loop until the box is answered; afterwards the
                // unique_ptr frees it.
                box->exec();
            };
    // Only the steps not yet settled: an answer stored on an earlier launch is not asked for again.
    QPointer<screens::OnboardingViewController> weakView(view);
    manager.getIncompleteSteps(manager.launchSteps, [weakView](std::vector<std::shared_ptr<screens::OnboardingStepProvider>> open) {
        if (weakView)
            weakView->queueSteps(open);
    });
    sheet->resize(600, 460);
    kit::keepSheetOnWindow(sheet, window);
    sheet->open();
    return sheet;
}

} // namespace mavrel::shell
