// The uninstaller's results in the default window (980 × 612 less the sidebar): applications with long names show
// their names, counts and sizes whole in the group list; in each desktop's sans font.
#include "DesktopFonts.h"
#include "TextFit.h"

#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <mavrel/resultsui/GroupList.h>
#include <mavrel/ui/collection/CollectionView.h>
#include <mavrel/ui/items/ListItems.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::uninstall;

namespace {

// The results page shown at the least window's content size (980 × 612 less the sidebar and the toolbar).
void showAtTheLeastSize(uninstallui::UninstallerPage& page)
{
    // Qt still lays the page out and counts its widgets as visible, but maps no window, so the
    // visibility checks in the tests hold without anything appearing on the desktop.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    // Comes to 780 × 560 for the page itself.
    page.resize(980 - 200, 612 - 52);
    page.show();
    // Layout and resize events can post further events while they are handled, so one pass may
    // leave the rows half laid out; measuring belongs after these rounds.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Each test below runs once for each desktop font. The font is a member, so it is in place before
// a test body builds its page and stays until that page is gone.
class UninstallerFit : public ::testing::TestWithParam<mavrel::testing::DesktopFont> {
protected:
    // A fatal failure here makes gtest skip the test body, so a font with a fault is reported as
    // such and no text is measured with it.
    void SetUp() override { ASSERT_TRUE(font_.fault().isEmpty()) << font_.fault().toStdString(); }

private:
    mavrel::testing::ApplicationFont font_{GetParam(), 10};
};

} // namespace

TEST_P(UninstallerFit, LongApplicationNamesShowWholeInTheGroupList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every path the session works with lies under the temporary directory, not in the home of
    // whoever runs the test.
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
        // Copied out because the three paths below need it and the application is moved away at
        // the end of the round.
        const QString id = a.application.identifier;
        // Three files of the user's, 4,096 + 888,888,888,888 + 20 = 888,888,893,004 bytes
        // together, so a long size stands in the same row as a long name.
        a.leftovers = {{paths.home + "/.local/share/applications/" + id + ".desktop", ResourceCategory::binaries, false, 4096},
                       {paths.home + "/.cache/" + id, ResourceCategory::caches, false, 888'888'888'888ll},
                       {paths.home + "/.config/" + id, ResourceCategory::preferences, false, 20}};
        apps.push_back(ApplicationItem(std::move(a)));
    }
    // Set before the page is built, so that its first layout already has these rows to measure.
    session.setResults(apps);
    uninstallui::UninstallerPage page(session);
    showAtTheLeastSize(page);
    auto* list = page.findChild<resultsui::GroupedResultsListViewController*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->isVisible());
    // Holds the texts that do not fit; an empty list is the pass, and a failure prints them one to
    // a line.
    const auto cut = mavrel::testing::cutTexts(list);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    // Every name was looked at.
    int shown = 0;
    // Each label whose whole text equals a name adds one, so five names in one label each give 5.
    // Without this, a list that drew no names would also have no cut texts and pass.
    for (const QString& name : names)
        for (auto* label : list->findChildren<QLabel*>())
            shown += label->isVisibleTo(list) && label->text() == name;
    EXPECT_EQ(shown, int(std::size(names)));
}

// In the narrowest list (the least window), every application's count shows in one size, and so does every size,
// whole: a long count ("N items + package") beside a long size takes no size of its own. A list without such a row
// shows its counts at their full size again.
TEST_P(UninstallerFit, EveryRowsCountAndSizeShowInOneSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto paths = UninstallPaths::underRoot(dir.path());
    uninstallui::UninstallerSession session(paths, nullptr, nullptr,
                                            [](const QString&, const platform::RemovalRules&) { return platform::RemovalResult{false, QStringLiteral("refused by the test")}; });
    struct Row {
        const char* name;
        int ownFiles;
        bool package;
        // Bytes for the whole application, shared out over its files below.
        quint64 size;
    };
    const Row table[] = {
        {"Editor", 6, false, 786'500'000},
        {"Maps", 2, true, 123'700'000},
        {"Player", 12, true, 10'200'000},
        {"Viewer", 0, true, 4'000},
    };
    std::vector<ApplicationItem> apps;
    for (const Row& r : table) {
        ApplicationLeftovers a;
        a.application.identifier = QStringLiteral("org.example.") + r.name;
        a.application.name = QString::fromUtf8(r.name);
        a.application.source = r.package ? ApplicationSource::package : ApplicationSource::user;
        // The lower-case name serves as package name and as file name: "Maps" gives "maps" and
        // /usr/bin/maps.
        a.application.package = r.package ? QString::fromUtf8(r.name).toLower() : QString();
        if (r.package)
            a.leftovers.push_back({"/usr/bin/" + a.application.package, ResourceCategory::binaries, true, r.size / 2, true});
        // Own files share what the package's file leaves: Maps has 61,850,000 bytes in its package
        // and 2 × 30,925,000 of its own. Viewer has no own files, so the loop body, and with it
        // the division by their number, never runs.
        for (int i = 0; i < r.ownFiles; ++i)
            a.leftovers.push_back({paths.home + QStringLiteral("/.cache/%1.%2").arg(a.application.identifier).arg(i), ResourceCategory::caches, false,
                                   (r.package ? r.size / 2 : r.size) / quint64(r.ownFiles)});
        apps.push_back(ApplicationItem(std::move(a)));
    }
    session.setResults(apps);
    uninstallui::UninstallerPage page(session);
    showAtTheLeastSize(page);
    auto* list = page.findChild<resultsui::GroupedResultsListViewController*>();
    ASSERT_TRUE(list);
    // Looks the rows up afresh at each call, since filtering changes which are shown. They come in
    // the order of the widget tree, not of the screen.
    auto shownRows = [&] {
        std::vector<ui::GroupResultViewItem*> rows;
        for (auto* r : list->findChildren<ui::GroupResultViewItem*>())
            if (r->isVisibleTo(list))
                rows.push_back(r);
        return rows;
    };
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), std::size(table));
    QStringList counts;
    // Comparing each row with the first is enough to show them all equal. Counts and sizes are
    // compared separately, so the two may differ from one another.
    for (auto* r : rows) {
        counts << r->subtitleLabel->text();
        EXPECT_EQ(r->subtitleLabel->font().pointSizeF(), rows[0]->subtitleLabel->font().pointSizeF()) << qPrintable(r->subtitleLabel->text());
        EXPECT_EQ(r->valueLabel->font().pointSizeF(), rows[0]->valueLabel->font().pointSizeF()) << qPrintable(r->valueLabel->text());
    }
    // Sorted as text, character by character, which puts "12 items" before "2 items".
    counts.sort();
    EXPECT_EQ(counts, (QStringList{"12 items + package", "2 items + package", "6 items", "package files"}));
    const auto cut = mavrel::testing::cutTexts(list);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();

    // The long counts searched away: the one left is no longer sized for them.
    const double mixed = rows[0]->subtitleLabel->font().pointSizeF(), mixedValue = rows[0]->valueLabel->font().pointSizeF();
    // Only "Editor" matches, leaving the short count "6 items". The two font sizes were copied
    // beforehand because filtering may change the labels they were read from.
    session.setFilter(QStringLiteral("Editor"));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const auto left = shownRows();
    ASSERT_EQ(left.size(), 1u);
    // Strictly greater, so this also fails if the mixed list had never made its texts smaller.
    EXPECT_GT(left[0]->subtitleLabel->font().pointSizeF(), mixed);
    EXPECT_GT(left[0]->valueLabel->font().pointSizeF(), mixedValue);
}

// In the narrowest list with a scroll bar (more applications than it shows), a package's application with a size of
// 100 GB or more shows its count and its size whole, whatever the count.
TEST_P(UninstallerFit, APackagesCountBesideAHugeSizeShowsWholeInTheNarrowestScrollingList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto paths = UninstallPaths::underRoot(dir.path());
    struct Case {
        int ownFiles;
        quint64 size;
    };
    // Counts of one to four digits beside sizes from 100 GB up. Half of each size goes to the
    // package's file and half to the own files, rounded down: with 9 files, 256,170,000,000 / 9
    // gives 28,463,333,333 each.
    const Case cases[] = {{1, 100'000'000'000ull}, {9, 512'340'000'000ull}, {12, 999'990'000'000ull},
                          {123, 888'880'000'000ull}, {4321, 987'650'000'000'000ull}};
    // Each case gets its own session and page, so no row or font size carries over from the case
    // before.
    for (const Case& c : cases) {
        uninstallui::UninstallerSession session(paths, nullptr, nullptr,
                                                [](const QString&, const platform::RemovalRules&) { return platform::RemovalResult{false, QStringLiteral("refused by the test")}; });
        std::vector<ApplicationItem> apps;
        ApplicationLeftovers big;
        big.application.identifier = QStringLiteral("org.example.Big");
        big.application.name = QStringLiteral("Big");
        big.application.source = ApplicationSource::package;
        big.application.package = QStringLiteral("big");
        big.leftovers.push_back({QStringLiteral("/usr/bin/big"), ResourceCategory::binaries, true, c.size / 2, true});
        for (int i = 0; i < c.ownFiles; ++i)
            big.leftovers.push_back({paths.home + QStringLiteral("/.cache/big.%1").arg(i), ResourceCategory::caches, false, c.size / 2 / quint64(c.ownFiles)});
        apps.push_back(ApplicationItem(std::move(big)));
        // Enough small applications for the list to scroll.
        for (int i = 0; i < 16; ++i) {
            ApplicationLeftovers a;
            a.application.identifier = QStringLiteral("org.example.Small%1").arg(i);
            a.application.name = QStringLiteral("Small %1").arg(i);
            a.application.source = ApplicationSource::user;
            a.leftovers.push_back({paths.home + QStringLiteral("/.cache/small.%1").arg(i), ResourceCategory::caches, false, 4096});
            apps.push_back(ApplicationItem(std::move(a)));
        }
        session.setResults(apps);
        uninstallui::UninstallerPage page(session);
        showAtTheLeastSize(page);
        auto* list = page.findChild<resultsui::GroupedResultsListViewController*>();
        ASSERT_TRUE(list);
        // The scroll bar takes width from the rows; without it the case would pass in a wider list
        // than the one meant.
        ASSERT_TRUE(list->collectionView()->verticalScrollBar()->isVisible());
        ui::GroupResultViewItem* row = nullptr;
        for (auto* r : list->findChildren<ui::GroupResultViewItem*>())
            if (r->titleLabel->text() == QLatin1String("Big"))
                row = r;
        ASSERT_TRUE(row);
        // Makes sure the row has the long form of the count, not "package files" alone.
        ASSERT_TRUE(row->subtitleLabel->text().endsWith(QLatin1String(" + package")));
        // Only the big application's row is judged here, not the small ones that fill the list.
        const auto cut = mavrel::testing::cutTexts(row);
        EXPECT_TRUE(cut.isEmpty()) << c.ownFiles << " files: " << cut.join(QLatin1Char('\n')).toStdString();
        // Two labels can each show their text whole and still lie over one another, so their
        // rectangles are compared as well.
        EXPECT_FALSE(row->subtitleLabel->geometry().intersects(row->valueLabel->geometry())) << c.ownFiles << " files";
    }
}

// The tag becomes part of each test's name, so tags must differ from one another and hold only
// what gtest allows there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DesktopFonts, UninstallerFit, ::testing::ValuesIn(mavrel::testing::desktopFonts()),
                         [](const ::testing::TestParamInfo<mavrel::testing::DesktopFont>& info) { return info.param.tag(); });
