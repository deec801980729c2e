/*
 * Drives the first launch's onboarding and the features' intro pages through the calls and clicks
 * that a user's actions lead to. The onboarding tests share a settings store between the sheet and
 * the check that decides whether it is needed. The intro tests build a router, a page registry and
 * a content view: a route selects an intro, and the intro's action pushes a sub-route onto the
 * router's path. Sessions hold the scan results and outlive the pages, so an intro can offer what
 * an earlier visit left. Pages are registered before the view is asked to show them.
 */
#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Router.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/screens/Intro.h"
#include "mavrel/screens/Onboarding.h"
#include "mavrel/cleanui/CleanerSession.h"
#include "mavrel/resultsui/GroupList.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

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
    // One settled step is not enough: the need ends when both keys are true.
    EXPECT_TRUE(stepOnboardingNeeded(*store));
    settings.setValue(QStringLiteral("newsletterSetupCompleted"), true);
    EXPECT_FALSE(stepOnboardingNeeded(*store));
    // Kept in the store's file (once saved): a new store over it finds both steps settled.
    ASSERT_TRUE(store->flush().ok());
    EXPECT_FALSE(stepOnboardingNeeded(*AppSettings::atFile(dir.filePath(QStringLiteral("settings.ini")))));
    // Dismissing the sheet must also run the finish callback, not only going through its steps.
    sheet->reject();
    EXPECT_TRUE(finished);
}

TEST(FirstLaunch, AStepSettledOnAnEarlierLaunchIsNotShownAgain)
{
    QTemporaryDir dir;
    auto store = AppSettings::atFile(dir.filePath(QStringLiteral("settings.ini")));
    // Only the newsletter step is settled, so onboarding is still needed for file access, and the
    // sheet opens without the newsletter step.
    onboardingSettings(*store).setValue(QStringLiteral("newsletterSetupCompleted"), true);
    ASSERT_TRUE(stepOnboardingNeeded(*store));
    QWidget window;
    QDialog* sheet = presentStepOnboarding(&window, *store, {});
    ASSERT_TRUE(sheet);
    // Handling one event can post another, so a few rounds are run before the steps are counted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    std::vector<mavrel::screens::OnboardingStepProvider*> queued;
    // findChildren also returns hidden widgets, so this collects the steps still waiting their
    // turn as well as the one on show.
    for (auto* step : sheet->findChildren<mavrel::screens::OnboardingStepViewController*>())
        queued.push_back(step->stepProvider().get());
    EXPECT_EQ(queued.size(), 3u); // welcome, file access, finish
    for (auto* provider : queued)
        EXPECT_FALSE(dynamic_cast<mavrel::screens::NewsletterOnboardingProvider*>(provider));
    sheet->reject();
}

// The first launch's steps stand centred on the main window and leave its title bar free, also when the window
// is placed (or moved, or resized) after the steps have shown, as a window manager places a new window.
TEST(FirstLaunch, TheStepsStandCentredOnTheWindowWhereverItGoes)
{
    QTemporaryDir dir;
    auto store = AppSettings::atFile(dir.filePath(QStringLiteral("settings.ini")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The window is at most 760 x 560 and shrinks to a smaller screen, so that it starts within
    // the free area.
    window.setGeometry(QRect(screen.topLeft(), QSize(std::min(760, screen.width()), std::min(560, screen.height()))));
    window.show();
    QCoreApplication::processEvents();
    QPointer<QDialog> sheet = presentStepOnboarding(&window, *store, {});
    ASSERT_TRUE(sheet);
    // Centres are whole pixels, so odd and even sizes can differ by one. The window's geometry
    // leaves out its own frame while the sheet's includes it, so a sheet top at or below the
    // window's top keeps off the title bar.
    const auto placed = [&] {
        const QRect w = window.geometry(), s = sheet->frameGeometry();
        return std::abs(s.center().x() - w.center().x()) <= 1 && std::abs(s.center().y() - w.center().y()) <= 1 && s.top() >= w.top();
    };
    const auto where = [&] {
        const QRect w = window.geometry(), s = sheet->frameGeometry();
        return QStringLiteral("window %1,%2 %3x%4, sheet %5,%6 %7x%8")
            .arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height()).arg(s.x()).arg(s.y()).arg(s.width()).arg(s.height()).toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(placed, 10000)) << where();
    // These targets are all worked out from the starting geometry, before the first move, so they
    // do not add up: from 100,100 the window goes to 120,116, then 88,124, then back to 100,100 at
    // 40 x 30 less. The last one tests a change of size.
    const QRect moves[] = {window.geometry().translated(20, 16), window.geometry().translated(-12, 24),
                           QRect(window.geometry().topLeft(), window.size() - QSize(40, 30))};
    for (const QRect& to : moves) {
        window.setGeometry(to);
        EXPECT_TRUE(QTest::qWaitFor(placed, 10000)) << where();
    }
    sheet->reject();
}

TEST(FeatureIntroPages, EachRouteShowsItsIntroAndTheButtonPushesTheWorkingPage)
{
    Router router([] { return true; });
    PageRegistry pages;
    registerFeatureIntroPages(pages, router);
    using K = SubRoute::Kind;
    const std::pair<AppRoute, K> cases[] = {
        {AppRoute::clean, K::cleanResults}, {AppRoute::optimizer, K::optimizer}, {AppRoute::trim, K::trim}, {AppRoute::uninstaller, K::uninstallerResults}};
    ContentView view(router, pages);
    for (auto [route, kind] : cases) {
        router.navigate(route);
        auto* intro = qobject_cast<mavrel::screens::IntroViewController*>(view.currentPage());
        ASSERT_TRUE(intro) << appRoute::rawValue(route).toStdString();
        auto actions = intro->introProvider()->actions();
        ASSERT_FALSE(actions.empty());
        // The last action is the one that opens the working page. Its callback is called directly,
        // so no button has to be laid out or clicked.
        actions.back().didPerformCallback();
        QCoreApplication::processEvents();
        // Each round expects exactly one entry although the round before pushed one too, so
        // navigating to a route has to clear the path left by the previous feature.
        ASSERT_EQ(router.path().size(), 1u);
        ASSERT_TRUE(std::holds_alternative<SubRoute>(router.path().back()));
        EXPECT_EQ(std::get<SubRoute>(router.path().back()).kind, kind);
    }
}

TEST(FeatureIntroPages, TheCleanersIntroOffersTheKeptResultsAndANewScan)
{
    QTemporaryDir root;
    // The paths lie under a temporary root and the metadata query holds no nodes, so the scan that
    // the New Scan action asks for does not depend on the user's own files.
    auto scanner = std::make_shared<mavrel::clean::CleanScanner>(mavrel::clean::CleanPaths::underRoot(root.path()), [] {
        return std::make_shared<mavrel::filescan::FixtureMetadataQuery>(std::vector<mavrel::filescan::FileNode::Ptr>{});
    });
    mavrel::cleanui::CleanerSession session(scanner, nullptr);
    Router router([] { return true; });
    PageRegistry pages;
    registerFeatureIntroPages(pages, router, &session);
    ContentView view(router, pages);
    // Going by way of the dashboard makes each call a fresh visit, so the titles reflect the
    // session's results at that moment. Without an intro the list comes back empty and the
    // comparison fails instead of a null pointer being followed.
    const auto titles = [&] {
        router.navigate(AppRoute::dashboard);
        router.navigate(AppRoute::clean);
        auto* intro = qobject_cast<mavrel::screens::IntroViewController*>(view.currentPage());
        QStringList out;
        if (intro)
            for (const auto& a : intro->introProvider()->actions())
                out << a.title;
        return out;
    };
    EXPECT_EQ(titles(), QStringList{"View Items"});
    // A finished scan with twelve items (names only: nothing here touches the disk).
    mavrel::clean::CleanItemSet items;
    for (int i = 0; i < 12; ++i)
        items.push_back(mavrel::clean::CleanScanItem::make(
            mavrel::filescan::FileNode::make(QStringLiteral("/nowhere/%1").arg(i), nullptr, i, mavrel::filescan::NodeType::file)));
    session.setResults({{mavrel::clean::CleanScanGroup::downloads, items}});
    EXPECT_EQ(titles(), (QStringList{"New Scan", "Show 12 Items"}));
    // The call to titles() above left the view on the cleaner's intro, so this is the page whose
    // actions were just compared.
    auto* intro = qobject_cast<mavrel::screens::IntroViewController*>(view.currentPage());
    ASSERT_TRUE(intro);
    // The front action is New Scan, as the list above shows. It must drop the twelve kept results
    // as well as push the results page; otherwise the intro would go on offering them.
    intro->introProvider()->actions().front().didPerformCallback();
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.results().has_value());
    ASSERT_FALSE(router.path().empty());
    EXPECT_EQ(std::get<SubRoute>(router.path().back()).kind, SubRoute::Kind::cleanResults);
    EXPECT_EQ(titles(), QStringList{"View Items"});
}

// A search typed in the uninstaller's list is still what its field says after a visit to the intro: the field and
// the applications listed agree when the page shows again, and the field goes on filtering them.
TEST(FeatureIntroPages, TheUninstallersSearchFieldAndListAgreeAfterAVisitToTheIntro)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto paths = mavrel::uninstall::UninstallPaths::underRoot(root.path());
    // Nothing is deleted here; a removal asked for anyway is refused.
    mavrel::uninstallui::UninstallerSession session(paths, nullptr, nullptr, [](const QString&, const mavrel::platform::RemovalRules&) {
        return mavrel::platform::RemovalResult{false, QStringLiteral("refused by the test")};
    });
    std::vector<mavrel::uninstall::ApplicationItem> apps;
    for (const QString& name : {QStringLiteral("Alpha Editor"), QStringLiteral("Beta Player"), QStringLiteral("Gamma Viewer")}) {
        mavrel::uninstall::ApplicationLeftovers a;
        // The name is copied because remove() edits in place: "Alpha Editor" gives
        // org.example.AlphaEditor while the displayed name keeps its space.
        a.application.identifier = QStringLiteral("org.example.") + QString(name).remove(QLatin1Char(' '));
        a.application.name = name;
        a.application.source = mavrel::uninstall::ApplicationSource::user;
        a.leftovers.push_back({paths.home + QStringLiteral("/.cache/") + a.application.identifier, mavrel::uninstall::ResourceCategory::caches, false, 4096});
        apps.push_back(mavrel::uninstall::ApplicationItem(std::move(a)));
    }
    session.setResults(apps);
    Router router([] { return true; });
    PageRegistry pages;
    registerFeatureIntroPages(pages, router, nullptr, &session);
    // The factory keeps a reference to the session. The session is declared before the registry
    // and the view, so it is destroyed after them.
    pages.registerSubPage(SubRoute::Kind::uninstallerResults, [&session](const SubRoute&) -> QWidget* { return new mavrel::uninstallui::UninstallerPage(session); });
    ContentView view(router, pages);
    // The view counts as visible and is laid out, which the lookups and clicks below rely on, but
    // no window appears on the desktop.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(980 - 200, 612);
    view.show();
    router.navigate(AppRoute::uninstaller);

    // A page's buttons show once the page has been laid out: the click waits for its button.
    auto click = [&view](const QString& name) {
        QWidget* target = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            for (auto* w : view.findChildren<QWidget*>())
                if (w->isVisible() && w->accessibleName() == name)
                    target = w;
            return target != nullptr;
        });
        // A button that does not appear is reported by name and the lambda returns false, which
        // lets the caller's ASSERT_TRUE stop the test; a fatal assertion cannot be used in a
        // lambda that returns a value.
        EXPECT_TRUE(shown) << name.toStdString() << " never showed";
        if (shown)
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        return shown;
    };
    // The current page is looked up on each call, since it changes with navigation. The result is
    // null while the intro is showing, which is what the waits below test for.
    auto resultsPage = [&view] { return qobject_cast<mavrel::uninstallui::UninstallerPage*>(view.currentPage()); };
    // Rows that the filter hides may still be children of the page, so only visible ones count.
    // Sorting makes the result independent of the order in which the rows are found.
    auto shownTitles = [](QWidget* page) {
        QStringList titles;
        for (auto* row : page->findChildren<mavrel::ui::GroupResultViewItem*>())
            if (row->isVisibleTo(page))
                titles << row->titleLabel->text();
        titles.sort();
        return titles.join(QStringLiteral(", ")).toStdString();
    };
    auto field = [](QWidget* page) { return page->findChild<mavrel::resultsui::GroupedResultsListViewController*>()->searchField(); };

    ASSERT_TRUE(click(QStringLiteral("View 3 Applications")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultsPage() != nullptr; }));
    QTest::keyClicks(field(resultsPage()), QStringLiteral("beta"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTitles(resultsPage()), "Beta Player");

    ASSERT_TRUE(click(QStringLiteral("Back")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<mavrel::screens::IntroViewController*>(view.currentPage()) != nullptr; }));
    // The count on the button follows the search: three applications before it, one now that
    // "beta" is still in force. The filter therefore has to survive while the intro is showing.
    ASSERT_TRUE(click(QStringLiteral("View 1 Applications")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultsPage() != nullptr; }));
    QCoreApplication::processEvents();
    // The page is fetched again after the return, because the one typed into earlier need not be
    // the one now shown.
    auto* page = resultsPage();
    EXPECT_EQ(field(page)->text().toStdString(), "beta");
    EXPECT_EQ(shownTitles(page), "Beta Player");

    // The field shown drives the list: emptied, it lists every application again.
    field(page)->selectAll();
    // The field is emptied by a key press, as a user would do it, so the test covers the path from
    // typing to filtering. All three names must return, which shows that the search hid
    // applications without removing them from the session.
    QTest::keyClick(field(page), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTitles(page), "Alpha Editor, Beta Player, Gamma Viewer");
}
