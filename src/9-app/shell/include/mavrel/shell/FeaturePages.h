#pragma once
// The intro pages of the cleaner, TRIM, optimizer and uninstaller routes; each button pushes the feature's
// working page onto the router's path.
#include "mavrel/screens/Onboarding.h"

class QDialog;
class QMessageBox;

namespace mavrel::uninstallui {
class UninstallerSession;
}
namespace mavrel::cleanui {
class CleanerSession;
}

namespace mavrel::shell {
class AppSettings;
class PageRegistry;
class Router;
// The cleaner's and the uninstaller's intros offer the results their sessions keep (and a new scan) when they
// have any; without a session (tests) they only lead to the results pages. The pages go to `registry`.
void registerFeatureIntroPages(PageRegistry& registry, Router& router, cleanui::CleanerSession* cleaner = nullptr,
                               uninstallui::UninstallerSession* uninstaller = nullptr);

// The onboarding steps' settings, backed by the application's settings store.
screens::OnboardingSettings onboardingSettings(AppSettings& store);
// True while a step of the first-launch onboarding is still open (a fresh home folder has them all open).
bool stepOnboardingNeeded(const AppSettings& store);
// The first-launch onboarding as a window-modal sheet over `window`; `finished` runs once it closes.
QDialog* presentStepOnboarding(QWidget* window, AppSettings& store, std::function<void()> finished);
// The first run's alerts: the folders the file-access step could not read, and a start from a disk image.
QMessageBox* makeDiskAccessAlert(QWidget* parent, const QString& title, const QString& message);
QMessageBox* makeMoveToApplicationsAlert();
} // namespace mavrel::shell
