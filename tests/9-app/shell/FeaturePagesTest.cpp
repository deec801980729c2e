#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Router.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/screens/Intro.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel::shell;

TEST(FirstLaunch, AFreshHomeFolderGetsTheOnboardingUntilBothStepsAreSettled)
{
    QTemporaryDir dir;
    AppSettings::useFile(dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_TRUE(stepOnboardingNeeded());
    QWidget window;
    bool finished = false;
    QDialog* sheet = presentStepOnboarding(&window, [&] { finished = true; });
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    auto settings = onboardingSettings();
    settings.setValue(QStringLiteral("fileAccessGranted"), true);
    EXPECT_TRUE(stepOnboardingNeeded());
    settings.setValue(QStringLiteral("newsletterSetupCompleted"), true);
    EXPECT_FALSE(stepOnboardingNeeded());
    sheet->reject();
    EXPECT_TRUE(finished);
}

TEST(FeatureIntroPages, EachRouteShowsItsIntroAndTheButtonPushesTheWorkingPage)
{
    Router router([] { return true; });
    registerFeatureIntroPages(router);
    using K = SubRoute::Kind;
    const std::pair<AppRoute, K> cases[] = {
        {AppRoute::clean, K::cleanResults}, {AppRoute::optimizer, K::optimizer}, {AppRoute::trim, K::trim}, {AppRoute::uninstaller, K::uninstallerResults}};
    ContentView view(router);
    for (auto [route, kind] : cases) {
        router.navigate(route);
        auto* intro = qobject_cast<mavrel::screens::IntroView*>(view.currentPage());
        ASSERT_TRUE(intro) << appRoute::rawValue(route).toStdString();
        auto actions = intro->introProvider()->actions();
        ASSERT_FALSE(actions.empty());
        actions.back().didPerformCallback();
        QCoreApplication::processEvents();
        ASSERT_EQ(router.path().size(), 1u);
        ASSERT_TRUE(std::holds_alternative<SubRoute>(router.path().back()));
        EXPECT_EQ(std::get<SubRoute>(router.path().back()).kind, kind);
    }
}
