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
    auto store = AppSettings::atFile(dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_TRUE(stepOnboardingNeeded(*store));
    QWidget window;
    bool finished = false;
    QDialog* sheet = presentStepOnboarding(&window, *store, [&] { finished = true; });
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    auto settings = onboardingSettings(*store);
    settings.setValue(QStringLiteral("fileAccessGranted"), true);
    EXPECT_TRUE(stepOnboardingNeeded(*store));
    settings.setValue(QStringLiteral("newsletterSetupCompleted"), true);
    EXPECT_FALSE(stepOnboardingNeeded(*store));
    // Kept in the store's file: a new store over it finds both steps settled.
    EXPECT_FALSE(stepOnboardingNeeded(*AppSettings::atFile(dir.filePath(QStringLiteral("settings.ini")))));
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
