#pragma once
// The intro pages of the cleaner, TRIM, optimizer and uninstaller routes; each button pushes the feature's
// working page onto the router's path.
#include "mavrel/screens/Onboarding.h"

class QDialog;

namespace mavrel::uninstallui {
class UninstallerSession;
}

namespace mavrel::shell {
class AppSettings;
class Router;
// `uninstaller`: the session whose last results the uninstaller's intro offers (none in tests).
void registerFeatureIntroPages(Router& router, uninstallui::UninstallerSession* uninstaller = nullptr);

// The onboarding steps' settings, backed by the application's settings store.
screens::OnboardingSettings onboardingSettings(AppSettings& store);
// True while a step of the first-launch onboarding is still open (a fresh home folder has them all open).
bool stepOnboardingNeeded(const AppSettings& store);
// The first-launch onboarding as a window-modal sheet over `window`; `finished` runs once it closes.
QDialog* presentStepOnboarding(QWidget* window, AppSettings& store, std::function<void()> finished);
} // namespace mavrel::shell
