#pragma once
// The intro pages of the cleaner, TRIM, optimizer and uninstaller routes; each button pushes the feature's
// working page onto the router's path.
#include "mavrel/screens/Onboarding.h"

class QDialog;

namespace mavrel::cleanui {
class CleanerSession;
}

namespace mavrel::shell {
class Router;
// The cleaner's intro offers the results the session keeps (and a new scan) when it has any; without a session
// it only leads to the results page.
void registerFeatureIntroPages(Router& router, cleanui::CleanerSession* cleaner = nullptr);

// The onboarding steps' settings, backed by the application's settings store.
screens::OnboardingSettings onboardingSettings();
// True while a step of the first-launch onboarding is still open (a fresh home folder has them all open).
bool stepOnboardingNeeded();
// The first-launch onboarding as a window-modal sheet over `window`; `finished` runs once it closes.
QDialog* presentStepOnboarding(QWidget* window, std::function<void()> finished);
} // namespace mavrel::shell
