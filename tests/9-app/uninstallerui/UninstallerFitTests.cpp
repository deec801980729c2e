// The uninstaller's results in the default window (980 × 612 less the sidebar): applications with long names show
// their names, counts and sizes whole in the group list.
#include "TextFit.h"

#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <mavrel/resultsui/GroupList.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::uninstall;

TEST(UninstallerFit, LongApplicationNamesShowWholeInTheGroupList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto paths = UninstallPaths::underRoot(dir.path());
    // Nothing is deleted here; a removal asked for anyway is refused.
    uninstallui::UninstallerSession session(paths, nullptr, nullptr,
                                            [](const QString&, const platform::RemovalRules&) { return platform::RemovalResult{false, QStringLiteral("refused by the test")}; });
    const QString names[] = {QStringLiteral("Network Connections Editor"), QStringLiteral("Scientific Calculator Deluxe"),
                             QStringLiteral("Personal Finance Manager"), QStringLiteral("Document Scanner Utility"),
                             QStringLiteral("Disk Usage Analyzer")};
    std::vector<ApplicationItem> apps;
    int n = 0;
    for (const QString& name : names) {
        ApplicationLeftovers a;
        a.application.identifier = QStringLiteral("org.example.App%1").arg(++n);
        a.application.name = name;
        a.application.source = ApplicationSource::user;
        const QString id = a.application.identifier;
        a.leftovers = {{paths.home + "/.local/share/applications/" + id + ".desktop", ResourceCategory::binaries, false, 4096},
                       {paths.home + "/.cache/" + id, ResourceCategory::caches, false, 888'888'888'888ll},
                       {paths.home + "/.config/" + id, ResourceCategory::preferences, false, 20}};
        apps.push_back(ApplicationItem(std::move(a)));
    }
    session.setResults(apps);
    uninstallui::UninstallerPage page(session);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(980 - 200, 612 - 52);
    page.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* list = page.findChild<resultsui::GroupedResultsListViewController*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->isVisible());
    const auto cut = mavrel::testing::cutTexts(list);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    // Every name was looked at.
    int shown = 0;
    for (const QString& name : names)
        for (auto* label : list->findChildren<QLabel*>())
            shown += label->isVisibleTo(list) && label->text() == name;
    EXPECT_EQ(shown, int(std::size(names)));
}
